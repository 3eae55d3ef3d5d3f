// Paces screen updates.  Any thread may ask for a redraw; the requests made
// between two redraws cost one posted message and one redraw, and redraws
// start at least minInterval apart.  Nothing is posted before the
// application first resumed or suspended: until then there is no screen
// worth drawing.
#pragma once

#include <cstdint>
#include <functional>

#include "base/system/Functor.h"
#include "base/threads/Mutex.h"

namespace os {
class ApplicationBaseSeam;
}

namespace app {

class TimerService;

// The 3D map's texture cache, as far as the pacer reads it: the frame value
// the 3D drawing must use for the redraw about to run.  The renderer
// installs one while a 3D camera exists.
class TextureFrameSource {
public:
    virtual ~TextureFrameSource() = default;
    virtual std::uint32_t currentFrame() = 0;
};

// The frame value the 3D drawing reads, published before every paced redraw;
// 0 while no 3D camera exists.
std::uint32_t textureCacheFrame();

class UpdateRequest {
public:
    static constexpr std::uint32_t kMinInterval = 40;

    // Registers the request's message with the application; the redraw runs
    // on the application thread.  Both services must outlive the request.
    UpdateRequest(os::ApplicationBaseSeam& application, TimerService& timers, std::function<void()> redraw);
    // Frees the message and stops a waiting timer.
    ~UpdateRequest();
    UpdateRequest(const UpdateRequest&) = delete;
    UpdateRequest& operator=(const UpdateRequest&) = delete;

    // Asks for a redraw; any thread.
    void post();
    // From now on requests are served; one still pending is forgotten.
    void enable();
    // While set, every redraw asks for the next (animations).
    void setContinuous(bool on);
    // Asked on the application thread when the request's message arrives; a
    // request it refuses is dropped.  Lets other threads ask for a redraw
    // without looking at state that only the application thread may read.
    void setCondition(std::function<bool()> condition);
    // Where the frame value comes from; null (the default) publishes 0.  Not
    // owned.
    void setTextureFrameSource(TextureFrameSource* source);

    bool isEnabled();
    std::int32_t messageId() const { return messageId_; }

private:
    struct MessagePart final : os::Functor {
        explicit MessagePart(UpdateRequest& owner) : owner(owner) {}
        void invoke(std::int32_t, std::intptr_t) override { owner.onMessage(); }
        UpdateRequest& owner;
    };
    struct TimerPart final : os::Functor {
        explicit TimerPart(UpdateRequest& owner) : owner(owner) {}
        void invoke(std::int32_t, std::intptr_t) override { owner.onTimer(); }
        UpdateRequest& owner;
    };

    void onMessage();
    void onTimer();
    void stopTimer();

    os::ApplicationBaseSeam& application_;
    TimerService& timers_;
    std::function<void()> redraw_;
    std::function<bool()> condition_;
    TextureFrameSource* frameSource_ = nullptr;
    TimerPart timerPart_{*this};
    MessagePart messagePart_{*this};
    std::uint32_t minInterval_ = kMinInterval;
    std::uint32_t lastRedraw_ = 0;
    std::int32_t timerId_ = -1;
    std::int32_t messageId_ = 0;
    bool pending_ = false;
    bool enabled_ = false;
    // Guards pending_, enabled_ and continuous_, which other threads reach
    // through post.
    os::Mutex mutex_;
    bool continuous_ = false;
};

}  // namespace app
