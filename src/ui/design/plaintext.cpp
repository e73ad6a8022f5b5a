#include "ui/design/plaintext.h"

#include <QLabel>
#include <QTextDocument>

namespace quendel {

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The format is set before the text, so the text is never read as HTML, not even once.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QString plainRichText(const QString &text)
{
    if (text.isEmpty())
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace quendel
