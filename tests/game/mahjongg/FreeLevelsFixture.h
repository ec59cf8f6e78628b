#pragma once

#include <string>

namespace MahjonggTest
{
    // Free-play level lists: two levels below a chapter entry, the second with a child of its own,
    // a plain list and a chapter.
    inline const std::wstring kFreeLevelsFile =
        L"<CATEGORIES>"
        L"<FREE_LEVELS_NORMAL NAME=\"FREE\">"
        L"<CATEGORY_NORMAL NAME=\"bridge\" TEXT_ID_LEVEL=\"LEVEL_BRIDGE\" DEFAULT_UNLOCKED=\"1\" BACKGROUND_TYPE=\"DUSK\""
        L" STONES_TYPE=\"JADE\" NEXT_LEVEL=\"lantern\" MAX_MANA=\"250\" SHOW_AUFGABEN=\"0\">"
        L"<PARAMS LEVEL_FILE=\"level\\bridge.xml\" CHECK_GOALS_ONLY=\"0\"/>"
        L"<UNLOCK_ON_PRE_START UNLOCK=\"1\">\"|SEEN_BRIDGE|\"</UNLOCK_ON_PRE_START>"
        L"<GOAL TYPE=\"POINTS\" MAX_POINTS=\"500\" STARS=\"STAR2\"/>"
        L"</CATEGORY_NORMAL>"
        L"<CATEGORY_NORMAL NAME=\"lantern\" LEVEL_FILE=\"level\\lantern.xml\" TYPE=\"DRAGON\">"
        L"<GOAL TYPE=\"TIME\" MIN_TIME=\"10\"/>"
        L"<CATEGORY_NORMAL NAME=\"lantern_deep\"/>"
        L"</CATEGORY_NORMAL>"
        L"</FREE_LEVELS_NORMAL>"
        L"<FREE_LEVELS NAME=\"PLAIN\"><CATEGORY NAME=\"only\"/></FREE_LEVELS>"
        L"<CHAPTER_ONE NAME=\"C1\"><CATEGORY_CHAPTER_ONE NAME=\"first\"/></CHAPTER_ONE>"
        L"</CATEGORIES>";
}
