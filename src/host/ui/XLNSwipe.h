#pragma once

#include <functional>

class QWidget;

// A row that the user may delete by swiping it to the left, beside the red button that stays the visible
// way. The action runs after the finger's event is over (the row may go with it), once per swipe; a
// short or mostly vertical drag is no swipe (the list scrolls, or it was a tap).
namespace XLNSwipe {

void installSwipeToDelete(QWidget* row, std::function<void()> action);
// The leftward distance that makes a swipe on a row of this width.
int swipeDistanceForWidth(int width);

} // namespace XLNSwipe
