/*
 * Keeps, per display operation, a call counter and a list of failure rules, all under one mutex.
 * Check counts the call, then walks that operation's rules in the order they were added. A
 * one-shot rule fires only at its absolute call number and is then removed. A condition rule fires
 * on every call for which its condition holds.
 */
#include "core/os/display/faultinjector.h"

namespace os {

TResult TFaultInjector::Check(TDisplayOp op)
{
    const size_t i = size_t(op);
    // An out-of-range operation such as Count is neither counted nor failed.
    if (i >= kOps)
        return kResultOk;
    std::lock_guard<std::mutex> lock(mMutex);
    // The counter rises before any rule is tried, so failed calls are counted too; one-shot rules
    // compare against this number.
    const uint32_t call = ++mCalls[i];
    std::vector<TRule>& rules = mRules[i];
    // The first rule that fires wins. A one-shot rule for a later call is passed over, and a
    // condition rule with an empty condition fires every time.
    for (size_t r = 0; r < rules.size(); ++r) {
        TRule& rule = rules[r];
        if (rule.fireAtCall != 0) {
            if (rule.fireAtCall == call) {
                const TResult code = rule.code;
                rules.erase(rules.begin() + long(r));
                return code;
            }
        } else if (!rule.condition || rule.condition()) {
            return rule.code;
        }
    }
    return kResultOk;
}

void TFaultInjector::FailOnCall(TDisplayOp op, uint32_t nth, TResult code)
{
    // nth 0 is ignored because fireAtCall 0 marks a condition rule.
    if (size_t(op) >= kOps || nth == 0)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    // Stored as an absolute call number. After 5 calls, nth 2 fires at call 7, which is the second
    // Check from now.
    mRules[size_t(op)].push_back(TRule{mCalls[size_t(op)] + nth, {}, code});
}

void TFaultInjector::FailWhile(TDisplayOp op, std::function<bool()> condition, TResult code)
{
    if (size_t(op) >= kOps)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    mRules[size_t(op)].push_back(TRule{0, std::move(condition), code});
}

void TFaultInjector::FailAlways(TDisplayOp op, TResult code)
{
    // An empty condition counts as always true in Check.
    FailWhile(op, {}, code);
}

void TFaultInjector::Clear(TDisplayOp op)
{
    if (size_t(op) >= kOps)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    mRules[size_t(op)].clear();
}

void TFaultInjector::ClearAll()
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto& rules : mRules)
        rules.clear();
}

uint32_t TFaultInjector::CallCount(TDisplayOp op) const
{
    if (size_t(op) >= kOps)
        return 0;
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls[size_t(op)];
}

} // namespace os
