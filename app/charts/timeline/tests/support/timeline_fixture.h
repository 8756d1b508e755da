// What the timeline's tests share: the family of the field-text tests (John Paul Smith 1920-1990,
// his wife Mary Jones born 1922 and their daughter Ann born 1950) in an open family file, the
// drawing module for measuring, a timeline record of the file with its own settings, helpers that
// add people and events, and the file reopened read-only.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/charts/timeline/events.h"
#include "app/charts/timeline/timeline.h"
#include "app/records/tests/family_text_fixture.h"
#include "app/shell/frame/frame_state.h"
#include "platform/storage/file_system.h"

class TimelineTest : public FieldTextTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh record over the file's timeline settings.
  void NewRecord();
  void Set(StyleKey key, std::uint32_t value);
  std::uint32_t Get(StyleKey key);
  // The individuals of the view's group: a new multi group holding them, in this order.
  std::uint32_t UseGroup(const std::vector<std::uint32_t>& members);
  // A person with a birth and a death date (the empty date for none).
  std::uint32_t Add(const char* name, int sex, PackedDate birth, PackedDate death);
  // The run's events table holds what the text reads as (a crafted events file).
  void UseEvents(const std::string& text);
  // Builds the rows and lays the whole timeline out as entry 1.
  void LayOut();
  // The file closed and opened again on a medium that refuses its writes.
  void ReopenReadOnly();

  const TimelineRow& Row(std::uint32_t r) const { return tl_.rows[r]; }
  // The row of an individual, null when it has none.
  const TimelineRow* RowOf(std::uint32_t individual) const;

  FrameDoc doc_{};
  TimelineView tl_{};
  std::unique_ptr<gvx::storage::FileSystem> read_only_;
};

// A table read from text as the events file would be.
HistEventTable ReadEvents(const std::string& text);
