/*
 * Shows a tool button and replaces it with a spinner inside a square of fixed size, so
 * neighbouring controls stay put when work starts. The stacked layout's page index is the only
 * busy state: page 0 is the button and page 1 the spinner, in the order the constructor adds them.
 */
#include "transcripts/readerpane/toolbarcontrol.h"

#include "ui/design/activityindicator.h"
#include "ui/design/workspacetoolbarsymbol.h"

#include <QStackedLayout>
#include <QToolButton>

namespace quendel {

ToolbarControl::ToolbarControl(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_button(new QToolButton(this))
{
    setFixedSize(WorkspaceToolbarSymbol::frameSize, WorkspaceToolbarSymbol::frameSize);
    auto *spinnerFrame = new QWidget(this);
    m_spinner = new ActivityIndicator(16, spinnerFrame);
    // Centres the spinner: a 32 px frame leaves 8 px on each side.
    m_spinner->move((WorkspaceToolbarSymbol::frameSize - 16) / 2, (WorkspaceToolbarSymbol::frameSize - 16) / 2);
    m_stack->addWidget(m_button);
    m_stack->addWidget(spinnerFrame);
}

void ToolbarControl::setSymbol(const QString &title, const QString &symbolName)
{
    m_symbolName = symbolName;
    WorkspaceToolbarSymbol{title, symbolName}.applyTo(*m_button);
    m_button->setToolTip(title);
    setToolTip(title);
}

void ToolbarControl::setBusy(bool busy)
{
    m_stack->setCurrentIndex(busy ? 1 : 0);
}

bool ToolbarControl::isBusy() const
{
    return m_stack->currentIndex() == 1;
}

} // namespace quendel
