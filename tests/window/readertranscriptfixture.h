#pragma once

#include "window/accountviewcontroller.h"
#include "windowfixture.h"

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

namespace quendel::test {

/// One utterance as the service sends it; a negative start leaves the times out.
nlohmann::json utteranceJson(const std::string &speaker, const std::string &text, qint64 start = -1);

/// `count` utterances of Ann and Bob in turn, one a second, with the texts `text` gives by index.
nlohmann::json alternatingUtterances(int count, const std::function<std::string(int)> &text);

/// A window controller over the stand-in whose newest transcript ("t-2") opens with the utterances
/// a test gives. Bookmarks written to the standard settings are removed afterwards.
class ReaderTranscriptFixture : public WindowFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Serves `utterances` as t-2's, runs the start-up load and opens t-2 in the reader.
    void openWith(const nlohmann::json &utterances);
    /// Lets the window's observers run for what just changed.
    static void settle();

    std::unique_ptr<AccountViewController> controller;
};

} // namespace quendel::test
