/*
 * Checks that the build's own identity text and marker agree, and that the marker search finds a
 * build marker in a library file wherever it stands, including across the edges between the
 * search's buffered reads. Each case builds its file with the markers.h helpers and writes it to a
 * temporary folder. It then searches the file with FindMarker, or with ReadBuildMarker, which also
 * takes the former name's marker when no current one is present. The number and commit found come
 * back through out parameters.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/platform/platform.h"
#include "core/update/build_identity.h"
#include "tests/core/update/markers.h"
#include "tests/support/test_support.h"

namespace ashen::internal {
namespace {

using test::LibraryBytes;
using test::Marker;

constexpr size_t kMiB = 1u << 20;
// The first read fills 1 MiB and 96 bytes; each later one the buffer behind
// the 95 bytes kept from the read before.
constexpr size_t kFirstRead = kMiB + 96;
// The second read adds kFirstRead - 95 new bytes behind the 95 kept, so it ends at 1048672 +
// 1048577 = 2097249 bytes into the file.
constexpr size_t kSecondReadEnd = kFirstRead + (kFirstRead - 95);

TEST(BuildIdentity, TextAndMarkerNameThisBuild) {
    EXPECT_EQ(BuildNumber(), 25);
    EXPECT_EQ(BuildText(), std::string("build 25 (") + BuildCommit() + ", " + BuildTime() + ")");
    EXPECT_EQ(BuildMarker(), Marker(25, BuildCommit()));
    // The build time is expected to be exactly 16 characters; the streamed text prints it when the
    // check fails.
    EXPECT_EQ(std::string(BuildTime()).size(), 16u) << BuildTime();
}

TEST(BuildIdentity, TheMarkerStandsWholeInTheProgramsOwnFile) {
    std::string path;
    uintptr_t base = 0;
    // Finds the file of the module that holds BuildMarker, so the search runs over this test
    // program's own bytes; the test markers are assembled at run time, so none of them stands
    // whole in that file.
    ASSERT_TRUE(platform::ModuleOfAddress(reinterpret_cast<uintptr_t>(&BuildMarker), path, base));
    int number = 0;
    std::string commit;
    ASSERT_TRUE(ReadBuildMarker(path, number, commit)) << path;
    EXPECT_EQ(number, 25);
    EXPECT_EQ(commit, BuildCommit());
}

TEST(FindMarker, FindsAMarkerWhereverItStands) {
    const std::string marker = Marker(31, "c0ffee1");
    struct Case {
        const char* where;
        size_t size;
        size_t at;
    };
    // kFirstRead - 96 (1048576) is the last start searched in the first read, kFirstRead - 95 is
    // the first of the 95 bytes carried into the second, kFirstRead - 10 splits the marker across
    // the first two reads, kSecondReadEnd - 7 splits it across the second and third, and the last
    // case ends the file 12 bytes past the first read.
    const Case cases[] = {
        {"at the start", 4096, 0},
        {"in a small file", 300, 120},
        {"at the end of the file", 5000, 5000 - marker.size()},
        {"last position of the first search", 3 * kMiB, kFirstRead - 96},
        {"first position kept for the next read", 3 * kMiB, kFirstRead - 95},
        {"cut by the first read", 3 * kMiB, kFirstRead - 10},
        {"just after the first read", 3 * kMiB, kFirstRead},
        {"cut by the second read", 3 * kMiB, kSecondReadEnd - 7},
        {"cut by the end of a file of one read", kFirstRead + 12, kFirstRead - 14},
    };
    test::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const std::string path = folder / "Tarnwick.dll";
        ASSERT_EQ(platform::WriteWhole(path, LibraryBytes(c.size, c.at, marker), false), platform::kOk);
        int number = 0;
        std::string commit;
        ASSERT_TRUE(FindMarker(path, number, commit, MarkerPrefix(), MarkerPrefixLength()));
        EXPECT_EQ(number, 31);
        EXPECT_EQ(commit, "c0ffee1");
    }
}

TEST(FindMarker, ReadsTheFirstWholeMarker) {
    const std::string prefix = test::CurrentPrefix();
    const std::string filler(200, 'x');
    struct Case {
        const char* what;
        std::string bytes;
        bool found;
        int number;
        std::string commit;
    };
    // An over-long run of digits is expected to give 2147483647, the int maximum; "abc" as the
    // number gives 0 and "-7" gives -7; a prefix whose bars are missing or lie beyond 96 bytes of
    // its start is passed over and the search goes on.
    const Case cases[] = {
        {"the first of two", filler + Marker(30, "aaa") + filler + Marker(31, "bbb"), true, 30, "aaa"},
        {"a prefix without bars is passed over", prefix + filler + Marker(32, "ccc"), true, 32, "ccc"},
        {"a prefix with one bar is passed over", prefix + "33|ddd" + filler + Marker(34, "eee"), true, 34, "eee"},
        {"bars beyond the marker's 96 bytes", prefix + std::string(90, '7') + "|fff|", false, 0, ""},
        {"bars within its 96 bytes", prefix + std::string(70, '7') + "|fff|", true, 2147483647, "fff"},
        {"a prefix with one bar at the end", filler + prefix + "35|ggg", false, 0, ""},
        {"a number that is no number", Marker("abc", "hhh"), true, 0, "hhh"},
        {"a negative number", Marker("-7", "iii"), true, -7, "iii"},
        {"an empty commit", Marker(36, ""), true, 36, ""},
        {"no marker", filler, false, 0, ""},
        {"an empty file", "", false, 0, ""},
    };
    test::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder / "Tarnwick.dll";
        ASSERT_EQ(platform::WriteWhole(path, c.bytes, false), platform::kOk);
        // The seeded values show that a failed search leaves both out parameters as they were.
        int number = -99;
        std::string commit = "untouched";
        ASSERT_EQ(FindMarker(path, number, commit, MarkerPrefix(), MarkerPrefixLength()), c.found);
        if (c.found) {
            EXPECT_EQ(number, c.number);
            EXPECT_EQ(commit, c.commit);
        } else {
            EXPECT_EQ(number, -99);
            EXPECT_EQ(commit, "untouched");
        }
    }
}

TEST(FindMarker, AFileThatCannotBeReadHasNone) {
    test::TempFolder folder;
    int number = 0;
    std::string commit;
    EXPECT_FALSE(FindMarker(folder / "missing.dll", number, commit, MarkerPrefix(), MarkerPrefixLength()));
    // A folder path cannot be read as a file, so it yields no marker either.
    EXPECT_FALSE(FindMarker(folder.Path(), number, commit, MarkerPrefix(), MarkerPrefixLength()));
}

TEST(ReadBuildMarker, FallsBackToTheFormerName) {
    test::TempFolder folder;
    const std::string path = folder / "Tarnwick.dll";
    int number = 0;
    std::string commit;

    ASSERT_EQ(platform::WriteWhole(path, LibraryBytes(4000, 100, test::FormerMarker(19, "old1234")), false),
              platform::kOk);
    // The current prefix alone does not match a marker of the former name.
    EXPECT_FALSE(FindMarker(path, number, commit, MarkerPrefix(), MarkerPrefixLength()));
    ASSERT_TRUE(ReadBuildMarker(path, number, commit));
    EXPECT_EQ(number, 19);
    EXPECT_EQ(commit, "old1234");

    // This name's marker wins, wherever the former one stands.
    std::string both = LibraryBytes(4000, 100, test::FormerMarker(19, "old1234"));
    // Puts the current name's marker at 3000, after the former one at 100, so the current name
    // wins even when it stands later in the file.
    both.replace(3000, Marker(26, "new5678").size(), Marker(26, "new5678"));
    ASSERT_EQ(platform::WriteWhole(path, both, false), platform::kOk);
    ASSERT_TRUE(ReadBuildMarker(path, number, commit));
    EXPECT_EQ(number, 26);
    EXPECT_EQ(commit, "new5678");
}

}  // namespace
}  // namespace ashen::internal
