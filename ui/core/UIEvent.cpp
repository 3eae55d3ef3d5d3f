#include "ui/core/UIEvent.h"

#include <utility>

#include "ui/core/Toolkit.h"
#include "ui/core/Widget.h"

namespace ui {

Command::~Command() = default;

UIEvent::UIEvent(std::int32_t eventType) : type(eventType) {}

UIEvent::UIEvent(std::int32_t eventType, const os::Point& position) : type(eventType) {
    setPosition(position);
}

UIEvent::~UIEvent() {
    for (Command* command : commands) delete command;
}

void UIEvent::postCommand(Command* command) {
    // The event owns what it is given: a command the list has no room for
    // would otherwise be lost with nobody to delete it.
    if (!commands.pushBack(command)) delete command;
    if (clickDone == 0) {
        clickDone = 1;
        Toolkit::playKeyClick();
    }
}

void UIEvent::transferCommands(UIEvent& from, UIEvent& to) {
    if (&from == &to) return;
    // Taken out first: a command that to cannot store is deleted by
    // postCommand and must not stay behind in from as well.
    os::Vector<Command*> moving(std::move(from.commands));
    for (Command* command : moving) to.postCommand(command);
}

}  // namespace ui
