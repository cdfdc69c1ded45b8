/*
 * The glyphs of the client's icon font, by name and code point. The font is
 * generated from this table at build time (make_iconfont.py reads the X(...)
 * rows), so a glyph added here needs a shape there.
 */
#ifndef SCENARA_ICONFONTGLYPHS_H
#define SCENARA_ICONFONTGLYPHS_H

/* Calls X once for each row with a name and a code point, so a use of the table is written as a
   two-argument macro and passed in. Each row but the last ends in a backslash that joins it to the
   next: a row added at the end needs the old last row to gain one, and a // comment inside the
   table would swallow the rows below it. The codes all lie between U+E000 and U+F8FF, Unicode's
   private use area, so they clash with no standard character and each fits one UTF-16 unit. */
#define SCENARA_ICONFONT_GLYPHS(X) \
    X(Preview, 0xE7F5)             \
    X(Playback, 0xE873)            \
    X(WebConfig, 0xE868)           \
    X(LocalConfig, 0xE802)         \
    X(Minimize, 0xE8F2)            \
    X(Maximize, 0xE8F3)            \
    X(Restore, 0xE91D)             \
    X(Close, 0xE837)               \
    X(ToolFullScreen, 0xE878)      \
    X(ToolPagePrev, 0xE82E)        \
    X(ToolPageNext, 0xE82D)        \
    X(ToolBroadcast, 0xE888)       \
    X(ToolAiMode, 0xE845)          \
    X(ToolSnapshot, 0xE8ED)        \
    X(ToolLocalRecord, 0xE833)     \
    X(ToolVolume, 0xE926)          \
    X(ToolVolumeOff, 0xE925)       \
    X(ToolCall, 0xE82B)            \
    X(ToolStreamInfo, 0xE831)      \
    X(ToolPtz, 0xE92D)             \
    X(ToolPausePlay, 0xE847)       \
    X(ToolSpeaker, 0xE82F)         \
    X(ToolSpeakerMuted, 0xE830)    \
    X(PwdShown, 0xEA89)            \
    X(PwdHidden, 0xEA8A)           \
    X(ArrowDown, 0xE816)           \
    X(ArrowLeft, 0xE817)           \
    X(ArrowRight, 0xE81A)          \
    X(ArrowUp, 0xE813)             \
    X(DoubleArrowLeft, 0xE800)     \
    X(DoubleArrowRight, 0xE7FF)    \
    X(CaretLeft, 0xE901)           \
    X(CaretRight, 0xE902)          \
    X(User, 0xE81B)                \
    X(Logout, 0xE814)              \
    X(Update, 0xE885)              \
    X(About, 0xE872)               \
    X(MoveLeftUp, 0xE80E)          \
    X(MoveRightUp, 0xE812)         \
    X(MoveLeftDown, 0xE811)        \
    X(MoveRightDown, 0xE810)       \
    X(PtzReset, 0xE889)            \
    X(FocusFar, 0xE8F6)            \
    X(FocusNear, 0xE8F5)           \
    X(IrisPlus, 0xE879)            \
    X(IrisMinus, 0xE87A)           \
    X(AutoMode, 0xE909)            \
    X(ZoomTele, 0xE824)            \
    X(ZoomWide, 0xE927)            \
    X(LightOpen, 0xE87C)           \
    X(LightClose, 0xE87B)          \
    X(WiperOpen, 0xE820)           \
    X(WiperClose, 0xE87D)          \
    X(PresetCall, 0xE84E)          \
    X(PresetSave, 0xE80B)          \
    X(PresetDelete, 0xE80A)        \
    X(CruiseStop, 0xE80F)          \
    X(ChnList, 0xE8EE)             \
    X(ChnGroup, 0xE87F)            \
    X(CondSearch, 0xE886)          \
    X(SegPlayback, 0xE874)         \
    X(DateSel, 0xE855)             \
    X(MainStream, 0xE808)          \
    X(SecondStream, 0xE809)        \
    X(ThirdStream, 0xE806)         \
    X(FrameStyle1, 0xE83C)         \
    X(FrameStylePip, 0xEA10)       \
    X(FrameStyle3H, 0xEA11)        \
    X(FrameStyle4, 0xE828)         \
    X(FrameStyle6, 0xE83E)         \
    X(FrameStyle8, 0xE841)         \
    X(FrameStyle9, 0xE840)         \
    X(FrameStyle16, 0xE83D)        \
    X(FrameStyle25, 0xE83F)        \
    X(FrameStyle36, 0xE839)        \
    X(FrameStyle49, 0xE838)        \
    X(FrameStyle64, 0xE83A)        \
    X(AlarmDetail, 0xE86D)         \
    X(PbPrevEvent, 0xE84D)         \
    X(PbJumpBack, 0xE84F)          \
    X(PbSlow, 0xE849)              \
    X(PbReverse, 0xE90B)           \
    X(PbStart, 0xE86F)             \
    X(PbPause, 0xE870)             \
    X(PbSingleFrame, 0xE90C)       \
    X(PbFast, 0xE84B)              \
    X(PbJumpFront, 0xE848)         \
    X(PbNextEvent, 0xE84C)         \
    X(PbABLoop, 0xE887)            \
    X(PbSync, 0xEA17)              \
    X(PbAsync, 0xEA18)             \
    X(PbSeg, 0xE857)               \
    X(PbClip, 0xE856)              \
    X(PbLock, 0xE815)              \
    X(PbTag, 0xE877)               \
    X(PbDigitalZoom, 0xE875)       \
    X(PbDownload, 0xE846)          \
    X(PbScaleUp, 0xE850)           \
    X(PbScaleDown, 0xE876)

/* Each enumerator's value is the code point itself, so it needs no lookup to become a character.
   The enum is unscoped and converts to int without a cast, which is how the title buttons of
   CBaseDlg pass their glyphs. The values are explicit, so rows can change places without changing
   them; a repeated name fails to compile, while a repeated code compiles and gives one glyph two
   names. */
enum EIconfontGlyph {
/* The ## joins the prefix to the row's name: X(Close, 0xE837) becomes "ICONFONT_Close = 0xE837,"
   with its comma. The prefix keeps short names such as User or Update out of the global scope. */
#define SCENARA_ICONFONT_ENUM(name, code) ICONFONT_##name = code,
    SCENARA_ICONFONT_GLYPHS(SCENARA_ICONFONT_ENUM)
#undef SCENARA_ICONFONT_ENUM
};

#endif
