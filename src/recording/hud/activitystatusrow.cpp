/*
 * Lays out one activity entry, with the symbol on the left and the texts above a progress bar on
 * the right. The constructor builds every widget once and leaves the values to `setStatus`, which
 * can be called repeatedly and shows or hides the optional parts without rebuilding the layout.
 */
#include "recording/hud/activitystatusrow.h"

#include "recording/hud/activitystatussymbol.h"
#include "ui/design/palette.h"
#include "ui/design/theme.h"
#include "ui/design/plaintext.h"
#include "ui/design/themefollowing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <cmath>
#include <limits>

namespace quendel {
namespace {

QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(text, parent);
    label->setFont(Theme::uiFont(13));
    setThemedPaletteColor(label, QPalette::WindowText, palette::workspacePrimaryTextColor, 0.6);
    return label;
}

/// "42%" for 0.427; a value beyond the integer range reads as its clamp.
QString percentText(double progress)
{
    // Truncates, so 0.999 reads "99%" and not a premature "100%". NaN is caught before the clamp
    // because the clamp would pass it through to the integer cast. The text is not limited to 100:
    // 1.5 reads "150%" while the bar stops at its end.
    const double percent = std::trunc(progress * 100);
    if (std::isnan(percent))
        return QStringLiteral("0%");
    const double limited = std::clamp(percent, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max()));
    return QStringLiteral("%1%").arg(int(limited));
}

} // namespace

ActivityStatusRow::ActivityStatusRow(const QString &title, const QString &subtitle, const std::optional<QString> &detail,
                                     bool hasError, bool isReady, std::optional<double> progress, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_symbol = new ActivityStatusSymbol(this);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(5);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Theme::uiFont(14, QFont::DemiBold));
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_subtitle = secondaryLabel(QString(), this);
    m_subtitle->setTextFormat(Qt::PlainText);
    column->addWidget(m_subtitle);
    m_detail = secondaryLabel(QString(), this);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setWordWrap(true);
    column->addWidget(m_detail);
    m_progress = new QProgressBar(this);
    // A thousand steps let the bar move in tenths of a percent.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    setThemedPaletteColor(m_progress, QPalette::Highlight, palette::workspaceAccentColor);
    column->addWidget(m_progress);
    row->addLayout(column, 1);
    setStatus(title, subtitle, detail, hasError, isReady, progress);
}

void ActivityStatusRow::setStatus(const QString &title, const QString &subtitle, const std::optional<QString> &detail,
                                  bool hasError, bool isReady, std::optional<double> progress)
{
    m_symbol->setStatus(hasError, isReady, progress);
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    // The subtitle does not wrap, so the tooltip offers the whole text when the row is too narrow.
    // Qt tooltips detect markup by themselves, hence the conversion, while the labels are set to
    // plain text.
    m_subtitle->setToolTip(plainRichText(subtitle));
    m_detail->setText(detail.value_or(QString()));
    // Presence decides, not content: a detail that is given but empty still keeps its line.
    m_detail->setHidden(!detail);
    m_progress->setHidden(!progress);
    if (progress) {
        // 0.427 becomes 427, and values outside 0 to 1 stop at the ends. NaN is replaced first
        // because clamping does not remove it.
        m_progress->setValue(int(std::lround(std::clamp(std::isnan(*progress) ? 0.0 : *progress, 0.0, 1.0) * 1000)));
        m_progress->setAccessibleName(title);
        m_progress->setAccessibleDescription(percentText(*progress));
    }
    // Gives assistive technology the whole row as one name, one line per text shown.
    setAccessibleName(title + QLatin1Char('\n') + subtitle + (detail ? QLatin1Char('\n') + *detail : QString()));
}

QProgressBar *ActivityStatusRow::progressBar() const
{
    // `isHidden` reports the bar's own state, so the answer is right even before the row or its
    // window is shown.
    return m_progress->isHidden() ? nullptr : m_progress;
}

QString ActivityStatusRow::subtitle() const { return m_subtitle->text(); }

QString ActivityStatusRow::detail() const { return m_detail->isHidden() ? QString() : m_detail->text(); }

} // namespace quendel
