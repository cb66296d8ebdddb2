#pragma once
// The undo history of the session controller: two stacks of named steps. Undoing a step runs
// its handler, and a step the handler registers meanwhile becomes the redo step; redoing runs
// the redo step, whose registration becomes the undo step again. A registration made outside
// undo and redo empties the redo stack. Owner's thread only.
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "core/controllers/observable.h"

namespace korvel {

class UndoManager : public ObservableObject {
  public:
    using Handler = std::function<void()>;

    // The words the menu items start with.
    static constexpr const char* undoWord = "Undo";
    static constexpr const char* redoWord = "Redo";

    // Keeps at most `levelsOfUndo` undo steps (the oldest goes first); 0 keeps all.
    explicit UndoManager(std::size_t levelsOfUndo = 0) : levelsOfUndo_(levelsOfUndo) {}

    std::size_t levelsOfUndo() const { return levelsOfUndo_; }

    // Files a step: as an undo step, or as a redo step while undoing.
    void registerUndo(std::string actionName, Handler handler);
    // Renames the step registered last (the top of the stack it went to).
    void setActionName(const std::string& actionName);

    bool canUndo() const { return !undoStack_.empty(); }
    bool canRedo() const { return !redoStack_.empty(); }
    bool isUndoing() const { return phase_ == Phase::undoing; }
    bool isRedoing() const { return phase_ == Phase::redoing; }
    std::size_t undoCount() const { return undoStack_.size(); }
    std::size_t redoCount() const { return redoStack_.size(); }

    // Runs the top undo step (nothing when there is none).
    void undo();
    void redo();
    void removeAllActions();

    // The action names of the top steps; empty when there is none.
    std::string undoActionName() const;
    std::string redoActionName() const;
    // "Undo Rename Clip", or "Undo" alone when the step has no name or there is no step.
    std::string undoMenuItemTitle() const;
    std::string redoMenuItemTitle() const;

  private:
    enum class Phase { idle, undoing, redoing };
    struct Step {
        std::string actionName;
        Handler handler;
    };

    void run(std::deque<Step>& from, Phase phase, const char* field);

    std::size_t levelsOfUndo_;
    std::deque<Step> undoStack_;  // top at the back
    std::deque<Step> redoStack_;
    Phase phase_ = Phase::idle;
    std::deque<Step>* lastTarget_ = nullptr;
};

}  // namespace korvel
