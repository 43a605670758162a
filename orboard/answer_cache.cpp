#include "orboard/answer_cache.h"

namespace orboard {

namespace {

// Board pages a reader may ask for are many (every limit and offset); past
// this many the kept ones are dropped rather than grow without end.
constexpr std::size_t MostKept = 1024;

}  // namespace

AnswerCache::Answer AnswerCache::get(const std::string& key, const std::function<std::string()>& make) {
    std::shared_future<Answer> pending;
    std::promise<Answer> building;
    std::uint64_t generation = 0;
    {
        const std::lock_guard lock(mutex_);
        const auto found = kept_.find(key);
        // An answer still being built or young enough serves.
        if (found != kept_.end() && found->second.generation == generation_ &&
            (!found->second.built || Clock::now() - *found->second.built < longestAge_)) {
            pending = found->second.answer;
        } else {
            if (kept_.size() >= MostKept) kept_.clear();
            generation = generation_;
            kept_[key] = Kept{building.get_future().share(), std::nullopt, generation};
        }
    }
    if (pending.valid()) return pending.get();

    // Built outside the lock: other reads go on meanwhile.
    const Clock::time_point started = Clock::now();
    Answer answer;
    try {
        answer = std::make_shared<const std::string>(make());
    } catch (...) {
        building.set_exception(std::current_exception());
        const std::lock_guard lock(mutex_);
        const auto found = kept_.find(key);
        if (found != kept_.end() && found->second.generation == generation) kept_.erase(found);
        throw;
    }
    building.set_value(answer);
    const std::lock_guard lock(mutex_);
    const auto found = kept_.find(key);
    if (found != kept_.end() && found->second.generation == generation) found->second.built = started;
    return answer;
}

void AnswerCache::forget() {
    const std::lock_guard lock(mutex_);
    kept_.clear();
    ++generation_;
}

}  // namespace orboard
