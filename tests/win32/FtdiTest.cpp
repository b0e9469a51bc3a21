// The FTDI transport under Wine: ftd2xx.dll loaded on first need from the folder named by
// KORVANTA_FTD2XX_DIR, a stand-in of ours that logs every call (KORVANTA_FTD2XX_LOG) and
// carries it out on the simulator's port.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include <windows.h>

#include "DeviceConnection.h"
#include "WineTestEnvironment.h"
#include "core/ErrorCodes.h"
#include "device/Korvanta.h"
#include "fakes/RecordedText.h"
#include "input/KorvantaToKeyboard.h"
#include "output/DisplayManager.h"

namespace {

const std::vector<std::string> OPEN_CALLS = {
    "FT_W32_CreateFile name=\"USB <-> Serial\" access=0xC0000000 share=0 security=null creation=3 attributes=0x82 "
    "template=null -> handle",
    "FT_W32_GetCommState -> 1",
    "FT_W32_SetCommState DCBlength=0x7777 BaudRate=9600 fBinary=1 fParity=0 fOutxCtsFlow=1 fOutxDsrFlow=0 "
    "fDtrControl=1 fDsrSensitivity=0 fTXContinueOnXoff=0 fOutX=0 fInX=0 fErrorChar=1 fNull=0 fRtsControl=1 "
    "fAbortOnError=0 fDummy2=0x15A5A wReserved=0x5A5A XonLim=2048 XoffLim=512 ByteSize=8 Parity=0 StopBits=0 "
    "XonChar=0x11 XoffChar=0x13 ErrorChar=0x00 EofChar=0x1A EvtChar=0x00 wReserved1=0xA5A5 -> 1",
    "FT_W32_SetCommMask mask=0x0001 -> 1",
    "FT_W32_SetupComm in=512 out=512 -> 1",
    "FT_W32_SetCommTimeouts ReadInterval=1000 ReadMultiplier=1000 ReadConstant=1000 WriteMultiplier=1000 "
    "WriteConstant=1000 -> 1",
    "FT_W32_PurgeComm flags=0x0F -> 1",
    "FT_W32_ClearCommBreak -> 1",
};

std::vector<std::string> logged() { return WineTest_readLines(WineTest_require("KORVANTA_FTD2XX_LOG")); }

std::vector<std::string> firstLines(const std::vector<std::string>& lines, size_t count)
{
    return std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(std::min(count, lines.size())));
}

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

void useLibraryFolder()
{
    const std::string folder = WineTest_require("KORVANTA_FTD2XX_DIR");
    ASSERT_TRUE(SetDllDirectoryA(folder.c_str()));
}

TEST(FtdiTransport, MissingLibraryGives101AndEveryCallTriesToLoadItAgain)
{
    // Not in the program's folder, the system's or the search path.
    ASSERT_EQ(GetModuleHandleA("ftd2xx.dll"), nullptr);
    EXPECT_EQ(OpenKorvanta(KORVANTA_USB_PORT), ERROR_PORT_OPEN);
    uint8_t b = 0;
    EXPECT_EQ(GetKorvantaChar(&b), ERROR_PORT_READ);
    EXPECT_EQ(PutKorvantaChar(0xEE), ERROR_PORT_WRITE);
    EXPECT_EQ(CloseKorvanta(), ERROR_PORT_CLOSE);
    EXPECT_TRUE(logged().empty());

    // Once the library can be found, the next call loads it.
    useLibraryFolder();
    DeviceConnection_readTimesOutAndThenReads(KORVANTA_USB_PORT);
    EXPECT_NE(GetModuleHandleA("ftd2xx.dll"), nullptr);

    const std::vector<std::string> lines = logged();
    EXPECT_EQ(firstLines(lines, OPEN_CALLS.size()), OPEN_CALLS);
    const std::vector<std::string> rest(lines.begin() + static_cast<long>(std::min(OPEN_CALLS.size(), lines.size())),
                                        lines.end());
    EXPECT_EQ(rest, (std::vector<std::string>{
                        "FT_W32_ReadFile size=1 overlapped=null -> 1 received=0",
                        "FT_W32_WriteFile size=1 byte=0xEE overlapped=null -> 1 written=1",
                        "FT_W32_ReadFile size=1 overlapped=null -> 1 received=1",
                        "FT_W32_CloseHandle handle=handle -> 1",
                    }));
}

TEST(FtdiConnection, TypesChordsAcrossASilence)
{
    useLibraryFolder();
    DeviceConnection_typeChordsAcrossASilence(KORVANTA_USB_PORT);
    const std::vector<std::string> lines = logged();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "FT_W32_CloseHandle handle=handle -> 1");
    for (const std::string& line : lines)
        EXPECT_TRUE(startsWith(line, "FT_W32_") && line.find("overlapped=set") == std::string::npos) << line;
}

// What closing the invalid handle answers decides what closing a closed transport returns.
int closingTheInvalidHandle() { return CloseHandle(INVALID_HANDLE_VALUE) ? ERROR_NONE : ERROR_PORT_CLOSE; }

TEST(FtdiLineDrop, MidChordGives111AndLetsGoOfEveryHeldKey)
{
    useLibraryFolder();
    const std::string rules = DeviceConnection_prepare();
    ASSERT_EQ(DeviceConnection_connect(KORVANTA_USB_PORT, rules), 0);
    // Control is held by F2, and L1 M1 are pressed when the device goes.
    ASSERT_EQ(DeviceConnection_runUntil([] { return HasDeadKeys() == 1; }), 0);
    EXPECT_EQ(RecordedText_keysLeftDown(), std::vector<int>{0x11});
    WineTest_dropLine();
    EXPECT_EQ(DeviceConnection_runUntil([] { return false; }, std::chrono::seconds(10)), ERROR_PORT_READ);
    EXPECT_EQ(logged().back(), "FT_W32_CloseHandle handle=handle -> 1");
    // The failed read has closed the transport: the close hands over the invalid handle.
    EXPECT_EQ(TerminateK2K(), closingTheInvalidHandle());
    EXPECT_EQ(logged().back(), "FT_W32_CloseHandle handle=invalid -> 1");
    EXPECT_TRUE(RecordedText_keysLeftDown().empty());
}

// A library without FT_W32_WriteFile: opening and reading work, writing fails and closes.
TEST(FtdiLackingWrite, FailsOnlyTheWrite)
{
    useLibraryFolder();
    ASSERT_EQ(OpenKorvanta(KORVANTA_USB_PORT), 0);
    uint8_t b = 0;
    EXPECT_EQ(GetKorvantaChar(&b), ERROR_PORT_READ_TIMEOUT);
    EXPECT_EQ(PutKorvantaChar(0xEE), ERROR_PORT_WRITE);
    const std::vector<std::string> lines = logged();
    EXPECT_EQ(firstLines(lines, OPEN_CALLS.size()), OPEN_CALLS);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "FT_W32_CloseHandle handle=handle -> 1");
    for (const std::string& line : lines)
        EXPECT_FALSE(startsWith(line, "FT_W32_WriteFile")) << line;
}

// A library without FT_W32_PurgeComm: the open fails at that step and closes the device.
TEST(FtdiLackingPurge, FailsTheOpenAtThePurge)
{
    useLibraryFolder();
    EXPECT_EQ(OpenKorvanta(KORVANTA_USB_PORT), ERROR_PORT_PURGE);
    std::vector<std::string> expected(OPEN_CALLS.begin(), OPEN_CALLS.begin() + 6);
    expected.push_back("FT_W32_CloseHandle handle=handle -> 1");
    EXPECT_EQ(logged(), expected);
}

} // namespace
