#include "core/controllers/undo_manager.h"

#include <utility>

namespace korvel {

void UndoManager::registerUndo(std::string actionName, Handler handler) {
    announce("steps", [&] {
        if (phase_ == Phase::undoing) {
            redoStack_.push_back({std::move(actionName), std::move(handler)});
            lastTarget_ = &redoStack_;
            return;
        }
        if (phase_ == Phase::idle) redoStack_.clear();
        undoStack_.push_back({std::move(actionName), std::move(handler)});
        if (levelsOfUndo_ > 0 && undoStack_.size() > levelsOfUndo_) undoStack_.pop_front();
        lastTarget_ = &undoStack_;
    });
}

void UndoManager::setActionName(const std::string& actionName) {
    if (lastTarget_ == nullptr || lastTarget_->empty()) return;
    announce("steps", [&] { lastTarget_->back().actionName = actionName; });
}

void UndoManager::run(std::deque<Step>& from, Phase phase, const char* field) {
    if (from.empty() || phase_ != Phase::idle) return;
    Step step = std::move(from.back());
    from.pop_back();
    lastTarget_ = nullptr;
    announce(field, [&] {
        phase_ = phase;
        step.handler();
        phase_ = Phase::idle;
    });
}

void UndoManager::undo() { run(undoStack_, Phase::undoing, "undo"); }

void UndoManager::redo() { run(redoStack_, Phase::redoing, "redo"); }

void UndoManager::removeAllActions() {
    announce("steps", [&] {
        undoStack_.clear();
        redoStack_.clear();
        lastTarget_ = nullptr;
    });
}

std::string UndoManager::undoActionName() const {
    return undoStack_.empty() ? std::string{} : undoStack_.back().actionName;
}

std::string UndoManager::redoActionName() const {
    return redoStack_.empty() ? std::string{} : redoStack_.back().actionName;
}

namespace {
std::string menuTitle(const char* word, const std::string& actionName) {
    return actionName.empty() ? std::string(word) : std::string(word) + " " + actionName;
}
}  // namespace

std::string UndoManager::undoMenuItemTitle() const { return menuTitle(undoWord, undoActionName()); }

std::string UndoManager::redoMenuItemTitle() const { return menuTitle(redoWord, redoActionName()); }

}  // namespace korvel
