// Two panes that show one text twice, line for line: while both hold the same number of lines,
// scrolling one vertically scrolls the other to the same first line. When the counts differ
// each pane scrolls alone, until they match again. Only the controls' own line counts and
// scroll positions are read, never the text, so a scroll costs the same on any text.
#pragma once

#include "Memo.h"

class TPaneLink {
  public:
    TPaneLink(TMemo& left, TMemo& right);
    ~TPaneLink();
    TPaneLink(const TPaneLink&) = delete;
    TPaneLink& operator=(const TPaneLink&) = delete;

    // While one lives, each pane scrolls alone (a command that shows a place in each pane).
    class Pause {
      public:
        explicit Pause(TPaneLink& link) : link_(link) { ++link_.paused_; }
        ~Pause() { --link_.paused_; }
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

      private:
        TPaneLink& link_;
    };

    // The other pane of the two.
    TMemo& Other(const TMemo& pane) const { return &pane == &left_ ? right_ : left_; }

  private:
    // The other pane takes the first line of leader, when the line counts match.
    void Follow(TMemo& leader);

    TMemo& left_;
    TMemo& right_;
    int paused_ = 0;
    bool following_ = false;
};
