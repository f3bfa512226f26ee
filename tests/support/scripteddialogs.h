#pragma once

#include "matchmaking/checkin.h"

#include <functional>
#include <string>
#include <vector>

namespace support {

// Records the recruit dialogs and answers them at once: the need-space question as told, the removal list
// after onRemovalList (a test frees a slot there, or not).
struct ScriptedDialogs final : matchmaking::RecruitDialogs {
    std::vector<std::string>* calls;
    bool yes = false;
    std::function<void()> onRemovalList;
    explicit ScriptedDialogs(std::vector<std::string>* c, bool answerYes) : calls(c), yes(answerYes) {}
    void openThinking(double ms, Done onDone) override {
        calls->push_back("thinking " + std::to_string(static_cast<int>(ms)));
        onDone();
    }
    void openRecruitSuccess(const nlohmann::json&, const nlohmann::json&, Done onClosed) override {
        calls->push_back("success");
        if (onClosed) onClosed();
    }
    void openRecruitFail(const nlohmann::json&, Done onClosed) override {
        calls->push_back("fail");
        if (onClosed) onClosed();
    }
    void openNeedSpace(Done onYes, Done onNo) override {
        calls->push_back("needSpace");
        (yes ? onYes : onNo)();
    }
    void openRemovalList(std::int64_t, Done onClosed) override {
        calls->push_back("removalList");
        if (onRemovalList) onRemovalList();
        onClosed();
    }
};

} // namespace support
