#pragma once

namespace turnova {

// What becomes of a window once its close handler has run.
enum class CloseAction {
  None,  // the window stays open
  Hide,  // the window is hidden and kept
  Free,  // the window is destroyed
};

}  // namespace turnova
