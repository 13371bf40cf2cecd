/*
 * Sets both panes' scroll and text-replaced events to call Follow, which copies the leading pane's
 * first visible line to the other. The destructor clears those events so no pane calls into a
 * destroyed link.
 */
#include "PaneLink.h"

TPaneLink::TPaneLink(TMemo& left, TMemo& right) : left_(left), right_(right) {
    for (TMemo* pane : {&left_, &right_}) {
        pane->OnVerticalScroll = [this](TObject* sender) { Follow(*static_cast<TMemo*>(sender)); };
        // A replaced text keeps the place the other pane shows.
        pane->OnTextReplaced = [this](TObject* sender) {
            Follow(Other(*static_cast<TMemo*>(sender)));
        };
    }
}

TPaneLink::~TPaneLink() {
    for (TMemo* pane : {&left_, &right_}) {
        pane->OnVerticalScroll = nullptr;
        pane->OnTextReplaced = nullptr;
    }
}

void TPaneLink::Follow(TMemo& leader) {
    if (paused_ > 0 || following_) return;
    TMemo& other = Other(leader);
    if (leader.LineCount() != other.LineCount()) return;
    const int line = leader.FirstVisibleLine();
    if (other.FirstVisibleLine() == line) return;
    // If setting the line raises the other pane's scroll event, the nested Follow returns at once
    // instead of echoing back.
    following_ = true;
    other.SetFirstVisibleLine(line);
    following_ = false;
}
