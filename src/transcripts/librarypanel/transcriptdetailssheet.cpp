#include "transcripts/librarypanel/transcriptdetailssheet.h"

#include "core/localizedtext.h"
#include "session/quendelworkspace.h"
#include "transcripts/librarypanel/sheetlayout.h"
#include "transcripts/librarypanel/transcriptrowtext.h"
#include "ui/design/activityindicator.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/design/textcolor.h"
#include "ui/design/workspaceseparator.h"
#include "ui/design/plaintext.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>

namespace quendel {

namespace {

QString unavailable()
{
    return localizedText(QStringLiteral("common.unavailable"), QStringLiteral("Unavailable"));
}

/// The first present, non-blank text, trimmed.
std::optional<QString> firstNonBlank(std::initializer_list<std::optional<QString>> candidates)
{
    for (const auto &candidate : candidates)
        if (candidate && !candidate->trimmed().isEmpty())
            return candidate->trimmed();
    return std::nullopt;
}

QString formatCount(qint64 count)
{
    const QString text = QLocale().toString(count);
    return text.isEmpty() ? QString::number(count) : text;
}

/// Every word with its first letter in capitals and the rest in small letters.
QString capitalized(const QString &text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar &character : result) {
        if (character.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            character = character.toUpper();
            wordStart = false;
        }
    }
    return result;
}

qint64 wordCount(const QString &text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return text.split(whitespace, Qt::SkipEmptyParts).size();
}

qint64 speakerCount(const TranscriptDetail &detail)
{
    QSet<QString> speakers;
    for (const TranscriptUtterance &utterance : detail.utteranceContent().utterances) {
        const QString name = utterance.speaker.trimmed().toLower();
        if (!name.isEmpty())
            speakers.insert(name);
    }
    return speakers.size();
}

QString formatCreated(double seconds)
{
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0)).toLocalTime();
    const QLocale locale;
    return locale.toString(date.date(), transcriptrowtext::abbreviatedDateFormat(locale)) + QLatin1Char(' ')
        + locale.toString(date.time(), QLocale::ShortFormat);
}

/// The rows block's background: a rounded rectangle with a faint fill and border.
class RowsBlock : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool dark = Theme::shared().isDark();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(shape, dark ? QColor(255, 255, 255, 15) : QColor(0, 0, 0, 9));
        painter.strokePath(shape, QPen(dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 20), 1));
    }
};

} // namespace

QString TranscriptDetailsSheet::formatTranscriptDuration(qint64 seconds)
{
    const qint64 s = qMax<qint64>(0, seconds);
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (s < 3600)
        return two(s % 3600 / 60) + QLatin1Char(':') + two(s % 60);
    return QString::number(s / 3600) + QLatin1Char(':') + two(s % 3600 / 60) + QLatin1Char(':') + two(s % 60);
}

QList<TranscriptDetailsRow> TranscriptDetailsSheet::rows(const TranscriptSummary &summary,
                                                         const std::optional<TranscriptDetail> &detail)
{
    const auto label = [](const char *key, const char *english) {
        return localizedText(QString::fromLatin1(key), QString::fromUtf8(english));
    };
    const auto detailField = [&](auto member) -> std::optional<QString> {
        return detail ? std::optional<QString>((*detail).*member) : std::nullopt;
    };
    QList<TranscriptDetailsRow> list;

    list.append({label("transcript.details.field.title", "Title"),
                 detail ? detail->displayTitle() : summary.displayTitle()});

    // A reply may name the collection only in its list of collections; then the one the header's chip
    // shows counts: the first that is not the default one.
    const auto filedIn = [](const std::optional<TranscriptCollection> &single,
                            const QList<TranscriptCollection> &all) -> std::optional<TranscriptCollection> {
        if (single)
            return single;
        for (const TranscriptCollection &collection : all)
            if (!collection.isDefault)
                return collection;
        return all.isEmpty() ? std::nullopt : std::optional(all.first());
    };
    const std::optional<TranscriptCollection> fromDetail =
        detail ? filedIn(detail->collection, detail->collections) : std::nullopt;
    const std::optional<TranscriptCollection> collection =
        fromDetail ? fromDetail : filedIn(summary.collection, summary.collections);
    list.append({label("transcript.details.field.collection", "Collection"),
                 collection ? collection->displayName()
                            : localizedText(QStringLiteral("collection.none"), QStringLiteral("No collection"))});

    list.append({label("transcript.details.field.length", "Length"),
                 detail && detail->duration && *detail->duration > 0 ? formatTranscriptDuration(*detail->duration)
                                                                     : unavailable()});

    const auto source = firstNonBlank({detailField(&TranscriptDetail::source), summary.source});
    list.append({label("transcript.details.field.source", "Source"),
                 source ? capitalized(QString(*source).replace(QLatin1Char('_'), QLatin1Char(' '))) : unavailable()});

    const std::optional<double> created = detail && detail->createdAt ? detail->createdAt : summary.createdAt;
    list.append({label("transcript.details.field.created", "Created"), created ? formatCreated(*created) : unavailable()});

    const bool starred = detail ? detail->isStarred : summary.isStarred;
    list.append({label("transcript.details.field.starred", "Starred"),
                 starred ? localizedText(QStringLiteral("common.yes"), QStringLiteral("Yes"))
                         : localizedText(QStringLiteral("common.no"), QStringLiteral("No"))});

    list.append({label("transcript.details.field.transcript_uuid", "Transcript UUID"),
                 firstNonBlank({detailField(&TranscriptDetail::uuid), summary.uuid}).value_or(unavailable()), true});
    list.append({label("transcript.details.field.record_id", "Record ID"),
                 firstNonBlank({detailField(&TranscriptDetail::recordId), summary.recordId}).value_or(unavailable()), true});
    list.append({label("transcript.details.field.file_id", "File ID"),
                 firstNonBlank({detail ? detail->fileId : std::nullopt, summary.fileId}).value_or(unavailable()), true});

    const qint64 words = detail ? wordCount(detail->text) : 0;
    list.append({label("transcript.details.field.word_count", "Word count"), words > 0 ? formatCount(words) : unavailable()});
    const qint64 speakers = detail ? speakerCount(*detail) : 0;
    list.append({label("transcript.details.field.speaker_count", "Speaker count"),
                 speakers > 0 ? formatCount(speakers) : unavailable()});
    list.append({label("transcript.details.field.chat_messages", "Chat messages"),
                 detail ? formatCount(detail->chat ? detail->chat->size() : 0) : unavailable()});

    const std::optional<TranscriptAccessMetadata> access = detail && detail->access ? detail->access : summary.access;
    if (!access)
        return list;

    QString scope;
    const QString workspaceName = access->workspaceName.value_or(QString()).trimmed();
    if (access->sharingSource == QStringLiteral("shared_collection"))
        scope = localizedText(QStringLiteral("workspace.content.shared_personal"), QStringLiteral("Shared personal"));
    else if (!workspaceName.isEmpty())
        scope = workspaceName;
    else if (access->workspaceType == WorkspaceKind::Organization)
        scope = localizedText(QStringLiteral("workspace.organization"), QStringLiteral("Organization Workspace"));
    else
        scope = localizedText(QStringLiteral("workspace.personal"), QStringLiteral("Personal Workspace"));
    list.append({label("workspace.details.scope", "Workspace"), scope});
    list.append({label("workspace.details.owner", "Owner"),
                 firstNonBlank({access->ownerDisplayName, access->ownerUserUUID}).value_or(unavailable())});
    list.append({label("workspace.details.creator", "Created by"),
                 firstNonBlank({access->creatorDisplayName, access->createdByUserUUID}).value_or(unavailable())});
    QStringList parts;
    if (access->role)
        parts.append(workspaceRoleTitle(*access->role));
    parts.append(access->effectivePermissions && access->effectivePermissions->edit
                     ? localizedText(QStringLiteral("workspace.permission.can_edit"), QStringLiteral("Can edit"))
                     : localizedText(QStringLiteral("workspace.permission.view_only"), QStringLiteral("View only")));
    list.append({label("workspace.details.access", "Access"), parts.join(QStringLiteral(" · "))});
    return list;
}

TranscriptDetailsSheet::TranscriptDetailsSheet(QWidget *parent, TranscriptSummary summary,
                                               std::optional<TranscriptDetail> detail, bool isLoading,
                                               std::optional<QString> errorMessage)
    : QDialog(parent)
    , m_summary(std::move(summary))
{
    setObjectName(QStringLiteral("transcriptDetailsSheet"));
    auto *stack = makeSheetStack(
        *this, localizedText(QStringLiteral("transcript.details.title"), QStringLiteral("Transcript Details")), 18);
    m_subtitle = plainLabel();
    m_subtitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addLayout(makeSheetHeading(QStringLiteral("info.circle"), windowTitle(), m_subtitle));

    m_loadingRow = new QWidget;
    auto *loading = new QHBoxLayout(m_loadingRow);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(8);
    loading->addWidget(new ActivityIndicator(16));
    m_loading = new QLabel(localizedText(QStringLiteral("transcript.details.loading"), QStringLiteral("Loading full details...")));
    m_loading->setFont(Theme::uiFont(13));
    loading->addWidget(m_loading, 1);
    stack->addWidget(m_loadingRow);

    m_error = makeSheetErrorLabel(QStringLiteral("detailsError"));
    stack->addWidget(m_error);

    m_block = new RowsBlock;
    m_block->setObjectName(QStringLiteral("detailsRows"));
    m_blockLayout = new QVBoxLayout(m_block);
    m_blockLayout->setContentsMargins(0, 4, 0, 4);
    m_blockLayout->setSpacing(0);
    stack->addWidget(m_block);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *done = new QPushButton(localizedText(QStringLiteral("common.done"), QStringLiteral("Done")));
    done->setObjectName(QStringLiteral("detailsDone"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(done);
    stack->addLayout(buttons);

    update(std::move(detail), isLoading, std::move(errorMessage));
}

void TranscriptDetailsSheet::update(std::optional<TranscriptDetail> detail, bool isLoading,
                                    std::optional<QString> errorMessage)
{
    m_detail = std::move(detail);
    m_isLoading = isLoading;
    m_errorMessage = std::move(errorMessage);
    rebuild();
}

void TranscriptDetailsSheet::rebuild()
{
    const QList<TranscriptDetailsRow> list = rows(m_summary, m_detail);
    m_subtitle->setText(m_subtitle->fontMetrics().elidedText(list.first().value, Qt::ElideRight, 440));
    m_loadingRow->setVisible(m_isLoading);
    m_error->setText(QStringLiteral("\u26A0 ") + m_errorMessage.value_or(QString()));
    m_error->setVisible(m_errorMessage.has_value());

    while (QLayoutItem *item = m_blockLayout->takeAt(0)) {
        if (QLayout *nested = item->layout())
            while (QLayoutItem *inner = nested->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        delete item->widget();
        delete item;
    }
    m_values.clear();
    m_dividers = 0;
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    for (const TranscriptDetailsRow &row : list) {
        auto *line = new QWidget;
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(12, 8, 12, 8);
        layout->setSpacing(14);
        auto *label = plainLabel(row.label);
        label->setFont(Theme::uiFont(13));
        label->setFixedWidth(118);
        setTextColor(label, palette::workspaceSecondaryTextColor);
        auto *value = plainLabel(row.value);
        value->setObjectName(QStringLiteral("detailsValue"));
        value->setFont(row.isMonospaced ? mono : Theme::uiFont(13));
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        value->setMinimumWidth(1);
        value->setAccessibleName(row.label);
        layout->addWidget(label, 0, Qt::AlignTop);
        layout->addWidget(value, 1);
        m_blockLayout->addWidget(line);
        m_values.append(value);
        // Every row but the last is followed by a divider inset 132 from the leading edge.
        if (row.label != list.last().label) {
            auto *divider = new WorkspaceSeparator(nullptr, 0.1);
            divider->setObjectName(QStringLiteral("detailsDivider"));
            auto *inset = new QHBoxLayout;
            inset->setContentsMargins(132, 0, 0, 0);
            inset->addWidget(divider);
            m_blockLayout->addLayout(inset);
            ++m_dividers;
        }
    }
    fitSheetToContent(*this, 520);
}

} // namespace quendel
