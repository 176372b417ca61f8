// The disk's fault seam, and the failures of the platform's own file
// operations, as the run sees them through disk::*.
#include "platform/disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using test_support::read_bytes;
using test_support::write_bytes;

// Runs each test in an empty folder of its own, with the seam unarmed.
class Disk : public test_support::InScratchFolder {
 protected:
  void SetUp() override {
    InScratchFolder::SetUp();
    disk::fault_arm(0);
  }
  void TearDown() override {
    disk::fault_arm(0);
    InScratchFolder::TearDown();
  }
};

bool exists(const char* name) { return ::access(name, F_OK) == 0; }

// Writes a file through the disk.
void put(const char* name, const std::string& text) {
  const disk::Handle h = disk::open_write(name);
  ASSERT_NE(h, disk::kNoFile) << name;
  ASSERT_TRUE(disk::write(h, text.data(), text.size()));
  ASSERT_TRUE(disk::close(h));
}

// Reads a small file through the disk; "(none)" when it cannot be opened.
std::string got(const char* name) {
  const disk::Handle h = disk::open_read(name);
  if (h == disk::kNoFile) return "(none)";
  char buf[64];
  const long n = disk::read(h, buf, sizeof buf);
  EXPECT_TRUE(disk::close(h));
  return n < 0 ? "(read failed)" : std::string(buf, std::size_t(n));
}

// One operation of every kind, in the order a run makes them; each returns
// whether it succeeded.
struct Step {
  const char* what;
  bool (*op)(disk::Handle& h);
  // The step works on the file that the last open gave; it is skipped
  // when that open failed.
  bool needs_file = false;
  // The step gives the file back, whether it succeeds or not.
  bool closes = false;
  // The operations it makes, and the one among them (1-based; 0 for none)
  // whose failure leaves the step done: the folder's flush after a
  // replacement.
  long ops = 1;
  long op_that_may_fail = 0;
};

const Step kSteps[] = {
    {"open_write", [](disk::Handle& h) { return (h = disk::open_write("a")) != disk::kNoFile; }},
    {"write", [](disk::Handle& h) { return disk::write(h, "xy\r\n", 4); }, true},
    {"flush", [](disk::Handle& h) { return disk::flush(h); }, true},
    {"close", [](disk::Handle& h) { return disk::close(h); }, true, true},
    {"open_overwrite",
     [](disk::Handle& h) { return (h = disk::open_overwrite("a")) != disk::kNoFile; }},
    {"write", [](disk::Handle& h) { return disk::write(h, "z", 1); }, true},
    {"set_length", [](disk::Handle& h) { return disk::set_length(h, 4); }, true},
    {"close", [](disk::Handle& h) { return disk::close(h); }, true, true},
    {"open_read", [](disk::Handle& h) { return (h = disk::open_read("a")) != disk::kNoFile; }},
    {"read", [](disk::Handle& h) {
       char buf[16];
       return disk::read(h, buf, sizeof buf) == 4;
     }, true},
    {"close", [](disk::Handle& h) { return disk::close(h); }, true, true},
    {"rename", [](disk::Handle&) { return disk::rename("a", "b"); }},
    {"replace", [](disk::Handle&) { return disk::replace("b", "a"); }, false, false, 2, 2},
    {"sync_folder", [](disk::Handle&) { return disk::sync_folder("a"); }},
};

// The operations of all the steps.
long operation_count() {
  long n = 0;
  for (const Step& s : kSteps) n += s.ops;
  return n;
}

// Makes the steps in order; returns the indexes of those that failed.
std::vector<std::size_t> failed_steps() {
  std::vector<std::size_t> failed;
  disk::Handle h = disk::kNoFile;
  for (std::size_t i = 0; i < std::size(kSteps); ++i) {
    const Step& s = kSteps[i];
    if (s.needs_file && h == disk::kNoFile) continue;
    if (!s.op(h)) failed.push_back(i);
    if (s.closes) h = disk::kNoFile;
  }
  return failed;
}

TEST_F(Disk, UnarmedSeamFailsNothingAndCountsEveryOperation) {
  EXPECT_TRUE(failed_steps().empty());
  EXPECT_EQ(disk::op_count(), operation_count());
  EXPECT_EQ(got("a"), "zy\r\n");  // "xy" overwritten from its start, cut to its length
  EXPECT_FALSE(exists("b"));
}

TEST_F(Disk, ArmedSeamFailsExactlyTheNthOperationOfAnyKind) {
  long n = 0;
  for (std::size_t step = 0; step < std::size(kSteps); ++step) {
    for (long op = 1; op <= kSteps[step].ops; ++op) {
      ++n;
      SCOPED_TRACE("failing operation " + std::to_string(n) + ", " + std::to_string(op) +
                   " of " + kSteps[step].what);
      for (const char* f : {"a", "b"}) ::unlink(f);
      disk::fault_arm(n);
      const std::vector<std::size_t> failed = failed_steps();
      EXPECT_GE(disk::op_count(), n);
      if (op == kSteps[step].op_that_may_fail) {
        EXPECT_TRUE(failed.empty());
      } else {
        ASSERT_FALSE(failed.empty());
        EXPECT_EQ(failed.front(), step);
      }
    }
  }
  EXPECT_EQ(n, operation_count());
}

TEST_F(Disk, ReplacementIsDoneWhenTheFolderCannotBeFlushed) {
  put("a", "a");
  put("b", "b");
  disk::fault_arm(2);  // the flush after the renaming
  EXPECT_TRUE(disk::replace("b", "a"));
  EXPECT_EQ(disk::op_count(), 2);
  EXPECT_FALSE(exists("b"));
  EXPECT_EQ(read_bytes("a"), "b");
}

TEST_F(Disk, FailedWriteWritesNothing) {
  disk::fault_arm(2);
  const disk::Handle h = disk::open_write("a");
  ASSERT_NE(h, disk::kNoFile);
  EXPECT_FALSE(disk::write(h, "abc", 3));
  EXPECT_TRUE(disk::close(h));
  EXPECT_EQ(read_bytes("a"), "");
}

TEST_F(Disk, FailedCloseStillGivesTheHandleBack) {
  const disk::Handle h = disk::open_write("a");
  ASSERT_NE(h, disk::kNoFile);
  disk::fault_arm(1);
  EXPECT_FALSE(disk::close(h));
  EXPECT_EQ(::fcntl(h, F_GETFD), -1);  // no longer open
}

TEST_F(Disk, PlatformFailuresAreReported) {
  EXPECT_EQ(disk::open_read("missing"), disk::kNoFile);
  EXPECT_EQ(disk::open_write("missing-folder/a"), disk::kNoFile);
  EXPECT_EQ(disk::open_overwrite("missing-folder/a"), disk::kNoFile);
  EXPECT_FALSE(disk::rename("missing", "b"));
  EXPECT_FALSE(disk::replace("missing", "b"));

  const disk::Handle w = disk::open_write("a");
  ASSERT_NE(w, disk::kNoFile);
  char buf[8];
  EXPECT_EQ(disk::read(w, buf, sizeof buf), -1);  // not open for reading
  EXPECT_TRUE(disk::close(w));
  const disk::Handle r = disk::open_read("a");
  ASSERT_NE(r, disk::kNoFile);
  EXPECT_FALSE(disk::write(r, "x", 1));  // not open for writing
  EXPECT_FALSE(disk::set_length(r, 0));
  EXPECT_TRUE(disk::close(r));
  EXPECT_FALSE(disk::close(r));  // closed already
}

TEST_F(Disk, RenameNeverReplacesWhateverTheCaseButReplaceDoes) {
  put("a", "a");
  put("B", "B");
  EXPECT_FALSE(disk::rename("a", "b"));  // "B" is there
  EXPECT_FALSE(disk::rename("a", "B"));
  EXPECT_EQ(read_bytes("a"), "a");
  EXPECT_TRUE(disk::replace("a", "B"));
  EXPECT_FALSE(exists("a"));
  EXPECT_EQ(read_bytes("B"), "a");
}

// A file may take another case of its own name; but where the folder
// holds another entry of that name in some case, neither moves.
TEST_F(Disk, RenameChangesTheCaseOfANameOnlyWhereNoOtherEntryBearsIt) {
  put("jwc_temp.txt", "lower");
  EXPECT_TRUE(disk::rename("jwc_temp.txt", "JWC_TEMP.TXT"));
  EXPECT_EQ(read_bytes("JWC_TEMP.TXT"), "lower");
  EXPECT_FALSE(exists("jwc_temp.txt"));

  write_bytes("Jwc_Temp.Txt", "mixed");  // beside it, in a folder that tells case apart
  EXPECT_FALSE(disk::rename("Jwc_Temp.Txt", "jwc_temp.txt"));
  EXPECT_FALSE(disk::rename("JWC_TEMP.TXT", "jwc_temp.txt"));
  EXPECT_EQ(read_bytes("JWC_TEMP.TXT"), "lower");
  EXPECT_EQ(read_bytes("Jwc_Temp.Txt"), "mixed");
  EXPECT_FALSE(exists("jwc_temp.txt"));
}

TEST_F(Disk, AFolderIsNoFileToRead) {
  ASSERT_EQ(::mkdir("folder", 0777), 0);
  EXPECT_EQ(disk::open_read("folder"), disk::kNoFile);
  EXPECT_EQ(disk::open_read("FOLDER"), disk::kNoFile);
  EXPECT_EQ(disk::open_write("folder"), disk::kNoFile);
  EXPECT_EQ(disk::open_overwrite("folder"), disk::kNoFile);
}

// A file opened to be overwritten keeps its old bytes past those written
// until its length is set; one that is not there is made.
TEST_F(Disk, OverwritingKeepsTheOldBytesUntilTheLengthIsSet) {
  put("old.txt", "old bytes");
  disk::Handle h = disk::open_overwrite("OLD.TXT");
  ASSERT_NE(h, disk::kNoFile);
  ASSERT_TRUE(disk::write(h, "new", 3));
  EXPECT_EQ(read_bytes("old.txt"), "new bytes");
  EXPECT_TRUE(disk::set_length(h, 3));
  EXPECT_EQ(read_bytes("old.txt"), "new");
  EXPECT_TRUE(disk::set_length(h, 0));
  EXPECT_EQ(read_bytes("old.txt"), "");
  EXPECT_TRUE(disk::close(h));
  EXPECT_FALSE(exists("OLD.TXT"));

  h = disk::open_overwrite("made.txt");
  ASSERT_NE(h, disk::kNoFile);
  EXPECT_TRUE(disk::close(h));
  EXPECT_TRUE(exists("made.txt"));
  EXPECT_EQ(read_bytes("made.txt"), "");
}

// Names are found whatever their ASCII case, as on the host's platform: a
// file is opened, written into and replaced under the name it bears.
TEST_F(Disk, NamesAreFoundWhateverTheirCase) {
  put("Work.tmp", "old");
  put("work.TMP", "new");  // written into Work.tmp
  EXPECT_FALSE(exists("work.TMP"));
  EXPECT_EQ(read_bytes("Work.tmp"), "new");
  EXPECT_EQ(got("WORK.TMP"), "new");

  put("x.txt", "host");
  EXPECT_TRUE(disk::replace("WORK.TMP", "X.TXT"));  // x.txt replaced, keeps its name
  EXPECT_FALSE(exists("Work.tmp"));
  EXPECT_FALSE(exists("X.TXT"));
  EXPECT_EQ(read_bytes("x.txt"), "new");

  // Where several names match, the one spelt exactly is taken.
  write_bytes("X.TXT", "upper");
  put("x.txt", "lower");
  EXPECT_EQ(got("X.TXT"), "upper");
  EXPECT_EQ(got("x.txt"), "lower");
}

TEST_F(Disk, FolderOfANameIsFlushed) {
  put("a", "x");
  EXPECT_TRUE(disk::sync_folder("a"));
  EXPECT_TRUE(disk::sync_folder("./a"));
  EXPECT_TRUE(disk::sync_folder("/a"));
  EXPECT_FALSE(disk::sync_folder("missing-folder/a"));
  EXPECT_FALSE(disk::sync_folder((std::string(5000, 'd') + "/a").c_str()));  // too long a folder
}

}  // namespace
