#pragma once

#include <QObject>
#include <QPointer>

namespace quendel {

class AccountViewController;
class TranscriptRowDocumentView;
struct TranscriptReaderActions;

/// Joins the reader's utterance rows to the window's passages: the rows' bookmark, ask and
/// speaker actions go to the window's bookmarks, passage question and find; the rows get the find
/// text to highlight while find shows, the bookmarked utterances, the chat permission and each
/// navigation request, which the rows scroll to and flash.
class ReaderPassageBinding : public QObject {
    Q_OBJECT
public:
    /// `controller` must outlive the binding.
    explicit ReaderPassageBinding(AccountViewController &controller, QObject *parent = nullptr);

    /// Fills the passage actions of `actions` (bookmark, ask AI, show speaker statements).
    void addActions(TranscriptReaderActions &actions);
    /// Follows `document` (replacing the one before).
    void attach(TranscriptRowDocumentView *document);

private:
    void present();

    AccountViewController &m_controller;
    QPointer<TranscriptRowDocumentView> m_document;
};

} // namespace quendel
