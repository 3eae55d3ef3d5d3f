#include "screens/warnings/WarningsSeams.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "app/core/Application.h"
#include "base/collections/Vector.h"
#include "base/system/Exception.h"
#include "base/threads/EventHandlers.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "screens/warnings/AlertsPage.h"
#include "screens/warnings/ExitServicesBubble.h"
#include "screens/warnings/SpeedcamLayer.h"
#include "screens/warnings/WarningEventGauge.h"
#include "screens/warnings/WarningIcons.h"
#include "screens/warnings/WarningNotifyGauge.h"
#include "screens/warnings/WarningsPresenter.h"
#include "ui/core/Widget.h"
#include "warnings/database/SpeedcamModule.h"
#include "warnings/engine/WarningsEngine.h"
#include "warnings/engine/WarningsListModel.h"
#include "warnings/objects/WarningObject.h"

namespace screens {

namespace {

warnings::SpeedcamModule* gSpeedcamModule = nullptr;

// The engine's list as upcoming warnings, nearest first as the engine
// sorts it.  Each new list is published; between lists the progress events
// keep the distances of the published warnings up to date.
class ModelUpcomingWarnings final : public UpcomingWarnings {
public:
    explicit ModelUpcomingWarnings(std::unique_ptr<warnings::WarningsListModel> model)
        : model_(std::move(model)), connections_(this) {
        connections_.add(model_->events(), &ModelUpcomingWarnings::onReplaced);
        connections_.add(model_->events(), &ModelUpcomingWarnings::onProgress);
        takeList();
    }
    ~ModelUpcomingWarnings() override { connections_.clear(); }

    std::span<const os::RefPtr<UpcomingWarning>> warnings() const override { return list_; }
    void addListener(UpcomingWarningsListener* listener) override {
        if (listener != nullptr &&
            std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
            listeners_.push_back(listener);
    }
    void removeListener(UpcomingWarningsListener* listener) override {
        listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
    }

private:
    void takeList() {
        warnings::WarningList all;
        model_->allWarnings(all);
        list_.clear();
        list_.reserve(all.size());
        for (os::RefPtr<warnings::WarningObject>& object : all)
            if (object)
                list_.push_back(os::RefPtr<UpcomingWarning>::adopt(new EngineUpcomingWarning(object)));
    }
    void onReplaced(warnings::WarningsListReplacedEvent&) {
        takeList();
        // A listener may remove itself while it is told.
        const std::vector<UpcomingWarningsListener*> told = listeners_;
        for (UpcomingWarningsListener* listener : told)
            if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
                listener->warningsPublished(*this);
    }
    void onProgress(warnings::WarningsListModelProgressEvent&) {
        for (const os::RefPtr<UpcomingWarning>& warning : list_)
            static_cast<EngineUpcomingWarning&>(*warning).refresh();
    }

    std::unique_ptr<warnings::WarningsListModel> model_;
    std::vector<os::RefPtr<UpcomingWarning>> list_;
    std::vector<UpcomingWarningsListener*> listeners_;
    os::EventConnections connections_;
};

// The exit services bubble over the map frame of the render context, clear
// of the presenter's name labels.  The map window owns the panel and puts
// its bubble on the overlay layer.
class ExitServicesPanel final : public MapWarningsPanel {
public:
    ExitServicesPanel(const WarningsPresenter& presenter, const render::MapRenderContext& context)
        : presenter_(presenter), context_(context), bubble_(nullptr) {}

    ui::Widget& widget() override { return bubble_; }
    bool takeWarnings(std::span<const os::RefPtr<UpcomingWarning>> warnings) override {
        warnings::WarningList places;
        for (const os::RefPtr<UpcomingWarning>& warning : warnings)
            if (const auto* place = dynamic_cast<const EngineUpcomingWarning*>(warning.get()))
                places.push_back(place->warning());
        std::vector<os::Rect> labels;
        presenter_.labelRects(labels);
        os::Vector<os::Rect> avoid;
        for (const os::Rect& label : labels) avoid.pushBack(label);
        const ContextBubbleView view(context_, routeLines_);
        return bubble_.update(places, view, avoid);
    }

private:
    const WarningsPresenter& presenter_;
    const render::MapRenderContext& context_;
    // The seam hands over no route lines of the frame: the bubble avoids
    // the controls and the labels only.
    const std::vector<std::vector<os::Point>> routeLines_;
    ExitServicesBubble bubble_;
};

// The presenter over the engine, with the event gauge in the first slot and
// the notify gauge in the second, as the route panels place them (the tall
// cell is the second's).  The gauges belong to the controls layer, which
// deletes them before this display.
class EngineWarningsDisplay final : public MapWarningsDisplay {
public:
    EngineWarningsDisplay(warnings::WarningsEngine& engine, app::Application* application)
        : environment_(application, application != nullptr ? application->routeManager() : nullptr,
                       application != nullptr ? application->fixProcessorAccess() : nullptr),
          presenter_(warnings::WarningsListModel::create(&engine), nullptr) {}

    std::unique_ptr<ui::Widget> makeWidget(std::int32_t listMode) override {
        std::unique_ptr<ui::Widget> made;
        if (listMode == kFirstListMode)
            made = std::make_unique<WarningEventGauge>(nullptr, WarningSkin::installed(), environment_);
        else if (listMode == kSecondListMode)
            made = std::make_unique<WarningNotifyGauge>(nullptr, WarningSkin::installed(), environment_);
        if (made) made->setFlags(ui::Widget::kFillHeight);
        return made;
    }
    void setRenderContext(render::MapRenderContext* context) override { context_ = context; }
    void attach(ui::Widget* first, ui::Widget* second, render::MapViewport&) override {
        eventGauge_ = dynamic_cast<WarningEventGaugeView*>(first);
        notifyGauge_ = dynamic_cast<WarningNotifyGaugeView*>(second);
        presenter_.attach(eventGauge_, notifyGauge_, context_);
    }
    bool onEvent(std::int32_t id, std::intptr_t) override {
        switch (id) {
        case kWarningsDismissCommand:
            presenter_.dismissAll();
            return true;
        case kWarningsRestoreCommand:
            presenter_.restore();
            return true;
        default:
            return false;
        }
    }

    bool hasWarnings() const override { return presenter_.hasWarnings(); }
    // More warnings ahead than the event gauge has rows for.
    bool crowded() const override {
        if (!presenter_.hasWarnings()) return false;
        const std::size_t shown = eventGauge_ != nullptr ? eventGauge_->shownRows().size() : 0;
        return shown < presenter_.allWarnings().size();
    }
    void updateVisibility(bool hideAll) override { presenter_.updateVisibility(hideAll); }

    // Among the event gauge's rows, as the exit services bubble takes them.
    os::RefPtr<UpcomingWarning> firstOfKind(std::int32_t kind) const override {
        if (eventGauge_ == nullptr) return {};
        for (const os::RefPtr<warnings::WarningObject>& row : eventGauge_->shownRows())
            if (row && row->category() == kind)
                return os::RefPtr<UpcomingWarning>::adopt(new EngineUpcomingWarning(row));
        return {};
    }
    bool comesBefore(const UpcomingWarning& a, const UpcomingWarning& b) const override {
        const auto* first = dynamic_cast<const EngineUpcomingWarning*>(&a);
        const auto* second = dynamic_cast<const EngineUpcomingWarning*>(&b);
        if (first == nullptr || second == nullptr) return MapWarningsDisplay::comesBefore(a, b);
        return warnings::compareWarningsByDistance(first->object(), second->object()) < 0;
    }
    // The distance to the object in whole metres: places at one exit share it.
    std::int32_t numericValue(const UpcomingWarning& warning) const override {
        return static_cast<std::int32_t>(std::lround(warning.distance));
    }
    // None before the map screen gave its render context.
    std::unique_ptr<MapWarningsPanel> makePanel() override {
        if (context_ == nullptr) return nullptr;
        return std::make_unique<ExitServicesPanel>(presenter_, *context_);
    }

private:
    LiveWarningGaugeEnvironment environment_;
    WarningsPresenter presenter_;
    render::MapRenderContext* context_ = nullptr;
    WarningEventGaugeView* eventGauge_ = nullptr;
    WarningNotifyGaugeView* notifyGauge_ = nullptr;
};

// Before the engine exists: no widget, no warning, no event taken.
class QuietWarningsDisplay final : public MapWarningsDisplay {
public:
    void attach(ui::Widget*, ui::Widget*, render::MapViewport&) override {}
    bool onEvent(std::int32_t, std::intptr_t) override { return false; }
};

// The speed-camera layer over its own model of the engine's list.
class EngineWarningsLayer final : public WarningsMapLayer {
public:
    EngineWarningsLayer(warnings::WarningsEngine& engine, warnings::SpeedcamModule* module)
        : model_(warnings::WarningsListModel::create(&engine)),
          layer_(*model_, module != nullptr ? &module->files() : nullptr,
                 module != nullptr ? &module->events() : nullptr, WarningSkin::installed()) {}

    void draw(render::MapRenderContext& ctx) override { layer_.draw(ctx); }

private:
    // Before the layer, which reads it until it goes.
    std::unique_ptr<warnings::WarningsListModel> model_;
    SpeedcamLayer layer_;
};

}  // namespace

EngineUpcomingWarning::EngineUpcomingWarning(os::RefPtr<warnings::WarningObject> object)
    : object_(std::move(object)) {
    kind = object_->category();
    point = object_->position();
    refresh();
}

void EngineUpcomingWarning::refresh() {
    try {
        distance = object_->distanceAhead();
    } catch (const os::IOException&) {
    }
}

void setWarningsSpeedcamModule(warnings::SpeedcamModule* module) { gSpeedcamModule = module; }

warnings::WarningsEngine* runningWarningsEngine() {
    app::Application* application = app::Application::instance();
    return application != nullptr ? application->modules().find<warnings::WarningsEngine>() : nullptr;
}

std::unique_ptr<UpcomingWarnings> makeEngineUpcomingWarnings() {
    // Over no engine the model stays empty, and so does the source.
    return std::make_unique<ModelUpcomingWarnings>(
        warnings::WarningsListModel::create(runningWarningsEngine()));
}

std::unique_ptr<MapWarningsDisplay> makeEngineWarningsDisplay() {
    warnings::WarningsEngine* engine = runningWarningsEngine();
    if (engine == nullptr) return std::make_unique<QuietWarningsDisplay>();
    return std::make_unique<EngineWarningsDisplay>(*engine, app::Application::instance());
}

std::unique_ptr<WarningsMapLayer> makeEngineWarningsLayer() {
    warnings::WarningsEngine* engine = runningWarningsEngine();
    if (engine == nullptr) return nullptr;
    return std::make_unique<EngineWarningsLayer>(*engine, gSpeedcamModule);
}

void addAlertsPage(SettingsPageRegistry& pages) {
    // The page writes its settings as they change: there is nothing to
    // complete.
    pages.add(MainMenu::kAlertsSettings, [] {
        runAlertsPage(speedcamTypeCatalog());
        return false;
    });
}

void installWarningsSeams() {
    UpcomingWarnings::install(&makeEngineUpcomingWarnings);
    MapWarningsDisplay::install(&makeEngineWarningsDisplay);
    WarningsMapLayer::install(&makeEngineWarningsLayer);
    addAlertsPage(SettingsPageRegistry::instance());
}

void uninstallWarningsSeams() {
    SettingsPageRegistry::instance().add(MainMenu::kAlertsSettings, {});
    WarningsMapLayer::install(nullptr);
    MapWarningsDisplay::install(nullptr);
    UpcomingWarnings::install(nullptr);
    gSpeedcamModule = nullptr;
}

}  // namespace screens
