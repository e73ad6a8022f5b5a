#pragma once

#include "../library/libraryfixture.h"
#include "transcripts/audio/transcriptaudioplayerviewmodel.h"
#include "transcripts/readerpane/transcriptreaderstate.h"
#include "transcripts/readerpane/transcripttoastpresenter.h"

#include <memory>

namespace quendel::test {

/// The reader's state, toasts (on the fixture's manual clock) and player over a library of two
/// transcripts served by the stand-in, transcript 1 selected with its detail loaded.
class ReaderPaneFixture : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        serveLibrary({Row{2}, Row{1}});
        state = std::make_unique<TranscriptReaderState>(*model);
        toasts = std::make_unique<TranscriptToastPresenter>(clock);
        player = std::make_unique<TranscriptAudioPlayerViewModel>(tokens, client->networkAccessManager());
    }

    void TearDown() override
    {
        player.reset();
        toasts.reset();
        state.reset();
        LibraryFixture::TearDown();
    }

    /// Serves transcript 1's detail with `fields` laid over the library's answer.
    void serveDetail(const nlohmann::json &fields)
    {
        const auto served = library;
        server.on("GET", "/v1/transcript/t-1", [served, fields](const standin::RecordedRequest &request) {
            standin::Reply reply = served->detailReply(request);
            nlohmann::json body = nlohmann::json::parse(reply.body.toStdString());
            for (const auto &[key, value] : fields.items())
                body["transcript"][key] = value;
            return standin::Reply::json(200, body);
        });
    }

    std::unique_ptr<TranscriptReaderState> state;
    std::unique_ptr<TranscriptToastPresenter> toasts;
    std::unique_ptr<TranscriptAudioPlayerViewModel> player;
};

} // namespace quendel::test
