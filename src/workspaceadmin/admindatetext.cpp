#include "workspaceadmin/admindatetext.h"

#include <QLocale>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quendel {

QString adminDateText(double seconds, bool withTime)
{
    const icu::Locale where(QLocale().name().toUtf8().constData());
    std::unique_ptr<icu::DateFormat> format(
        withTime ? icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, where)
                 : icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, where));
    if (!format)
        return {};
    icu::UnicodeString text;
    format->format(UDate(seconds * 1000.0), text);
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace quendel
