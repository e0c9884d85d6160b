/*
 * Checks both title forms, each on its own ScreenFixture.
 */
#include "screenkit/title_form.h"

#include <gtest/gtest.h>

#include "logindex/message_access.h"
#include "tests/screen_fixture.h"

namespace {

TEST(TitleForm, FullWithoutSpeech) {
  ScreenFixture f;
  EXPECT_EQ(screen_title_form(), TITLE_FULL_FORM);
}

TEST(TitleForm, ShortWhileSpeechIsPresent) {
  ScreenFixture f;
  // Must precede the call below, which looks for speech at that moment.
  f.use_speech_log();
  EXPECT_EQ(screen_title_form(), TITLE_SHORT_FORM);
}

}  // namespace
