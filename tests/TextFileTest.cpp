// The text files a run writes whole (symbols, hints, report, the starter
// control file): in place only when whole, and never half-written.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "output/TextFile.h"

namespace korvaten::test {
namespace {

class TextFileTest : public PhaseFixture, public ::testing::Test {};

TEST_F(TextFileTest, IsPutInPlaceWholeOrNotAtAll)
{
    // More than one line's room, so that the text goes out in pieces.
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "CODE " + HexString(static_cast<uint16_t>(0xE000 + i), 4) + " ; " + std::string(60, 'x') + '\n';
    struct Case {
        const char* what;
        std::string name;
        const char* before;   // the file's content ahead of the write; null: none
        const char* console;  // null: written
    };
    const Case cases[] = {
        {"a new file", "JOB.HNT", nullptr, nullptr},
        {"over an older file", "JOB.HNT", "old\n", nullptr},
        {"in a directory that is not there", "MISSING/JOB.HNT", nullptr,
         "\n*** Error Opening Hints File: MISSING/JOB.HNT (No such file or directory)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        if (c.before)
            dir.Write(c.name, c.before);
        const bool failed = Fails([&] {
            TextFileWriter writer(Console, "Hints File", c.name);
            writer.Open(dir / c.name);
            // Until it is written, the file is what it was.
            EXPECT_EQ(dir.Exists(c.name) ? dir.Read(c.name) : "", c.before ? c.before : "");
            writer.Write(text);
        });
        EXPECT_EQ(failed, c.console != nullptr);
        EXPECT_EQ(TakeConsole(), c.console ? c.console : "");
        if (!c.console) {
            EXPECT_EQ(dir.Read(c.name), text);
        }
        // Nothing is left beside it.
        EXPECT_EQ(dir.Entries(), c.before || !c.console ? std::vector<std::string>{c.name} : std::vector<std::string>{});
    }
}

TEST_F(TextFileTest, AFileWrittenInPlaceIsTouchedOnlyWhenWritten)
{
    // /dev/full takes no byte: opening it checks the name only, and the
    // write fails and says so.
    EXPECT_TRUE(Fails([&] {
        TextFileWriter writer(Console, "Hints File", "/DEV/FULL");
        writer.Open("/dev/full");
        EXPECT_EQ(TakeConsole(), "");
        writer.Write("CODE E000\n");
    }));
    EXPECT_EQ(TakeConsole(), "\n*** Error Writing Hints File: /DEV/FULL (No space left on device)\n");
    // A name under /dev in a directory that is not there fails at once.
    EXPECT_TRUE(Fails([&] { TextFileWriter(Console, "Symbols File", "/DEV/NONE/X").Open("/dev/none/x"); }));
    EXPECT_EQ(TakeConsole(), "\n*** Error Opening Symbols File: /DEV/NONE/X (No such file or directory)\n");
}

TEST_F(TextFileTest, ANewFileIsMadeOnlyWhereNoneIsAndNotLeftHalfWritten)
{
    const OutputErrorTexts errors{": Creating Control File: ROM.ctl", ": Writing Control File: ROM.ctl"};
    const std::string exists = ": Control File exists, not replaced: ROM.ctl";
    {
        SCOPED_TRACE("where no file is: made");
        ScratchDirectory dir;
        EXPECT_FALSE(Fails([&] {
            TextFileWriter writer(Console, errors);
            writer.OpenNew(dir / "ROM.ctl", exists);
            writer.Write("INPUT ROM.bin\n");
        }));
        EXPECT_EQ(TakeConsole(), "");
        EXPECT_EQ(dir.Read("ROM.ctl"), "INPUT ROM.bin\n");
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"ROM.ctl"});
    }
    {
        SCOPED_TRACE("over a file the user wrote, or a directory: refused, the file kept");
        for (const bool directory : {false, true}) {
            ScratchDirectory dir;
            if (directory)
                std::filesystem::create_directory(dir / "ROM.ctl");
            else
                dir.Write("ROM.ctl", "mine\n");
            EXPECT_TRUE(Fails([&] {
                TextFileWriter(Console, errors).OpenNew(dir / "ROM.ctl", exists);
            }));
            EXPECT_EQ(TakeConsole(), "\n*** Error" + exists + "\n");
            if (!directory) {
                EXPECT_EQ(dir.Read("ROM.ctl"), "mine\n");
            }
            EXPECT_EQ(dir.Entries(), std::vector<std::string>{"ROM.ctl"});
        }
    }
    {
        SCOPED_TRACE("made, then not written whole: removed again");
        ScratchDirectory dir;
        {
            OutputFile file;
            ASSERT_TRUE(file.OpenNew(dir / "ROM.ctl"));
            EXPECT_EQ(dir.Entries(), std::vector<std::string>{"ROM.ctl"});
        }
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace korvaten::test
