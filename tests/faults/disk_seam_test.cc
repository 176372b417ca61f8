// The disk's fault seam, and the failures of the platform's own file
// operations, as the run sees them through disk::*.
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/disk.h"
#include "support/test_support.h"

namespace {

// Runs each test in an empty folder of its own.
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

// Makes a file through the disk whose one byte is its name's first.
void make_file(const char* name) {
  disk::Handle h = disk::open_write(name);
  ASSERT_TRUE(disk::write(h, name, 1));
  ASSERT_TRUE(disk::close(h));
}

// The first byte of a file of one byte, read through the disk.
char one_byte_of(const char* name) {
  disk::Handle h = disk::open_read(name);
  char buf[4] = {};
  EXPECT_EQ(disk::read(h, buf, sizeof buf), 1);
  disk::close(h);
  return buf[0];
}

bool exists(const char* name) { return ::access(name, F_OK) == 0; }

void put(const char* name, const std::string& text) {
  disk::Handle h = disk::open_write(name);
  ASSERT_NE(h, disk::kNoFile) << name;
  ASSERT_TRUE(disk::write(h, text.data(), text.size()));
  ASSERT_TRUE(disk::close(h));
}

// The bytes of a file, read with the C library, not through disk::*.
std::string bytes_of(const char* name) {
  std::string out;
  if (FILE* f = std::fopen(name, "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) out += char(c);
    std::fclose(f);
  }
  return out;
}

// One operation of every kind, in the order a run makes them; each returns
// whether it succeeded. A replacement is two operations: the renaming and
// the folder's flush, whose failure leaves the replacement done.
enum class Handle { none, opens, uses, closes };

struct Step {
  const char* what;
  bool (*op)(disk::Handle& h);
  Handle handle = Handle::none;
  long ops = 1;
};

const Step kSteps[] = {
    {"open_write", [](disk::Handle& h) { return (h = disk::open_write("a")) != disk::kNoFile; },
     Handle::opens},
    {"write", [](disk::Handle& h) { return disk::write(h, "xy\r\n", 4); }, Handle::uses},
    {"flush", [](disk::Handle& h) { return disk::flush(h); }, Handle::uses},
    {"close", [](disk::Handle& h) { return disk::close(h); }, Handle::closes},
    {"open_overwrite",
     [](disk::Handle& h) { return (h = disk::open_overwrite("a")) != disk::kNoFile; },
     Handle::opens},
    {"write", [](disk::Handle& h) { return disk::write(h, "z", 1); }, Handle::uses},
    {"set_length", [](disk::Handle& h) { return disk::set_length(h, 4); }, Handle::uses},
    {"close", [](disk::Handle& h) { return disk::close(h); }, Handle::closes},
    {"open_read", [](disk::Handle& h) { return (h = disk::open_read("a")) != disk::kNoFile; },
     Handle::opens},
    {"read", [](disk::Handle& h) {
       char buf[16];
       return disk::read(h, buf, sizeof buf) == 4;
     }, Handle::uses},
    {"close", [](disk::Handle& h) { return disk::close(h); }, Handle::closes},
    {"rename", [](disk::Handle&) { return disk::rename("a", "b"); }},
    {"replace", [](disk::Handle&) { return disk::replace("b", "a"); }, Handle::none, 2},
    {"sync_folder", [](disk::Handle&) { return disk::sync_folder("a"); }},
};
constexpr long kStepCount = long(sizeof kSteps / sizeof kSteps[0]);

// The operations of all the steps.
long operation_count() {
  long n = 0;
  for (const Step& s : kSteps) n += s.ops;
  return n;
}

// The step that makes the n-th operation, and whether that is the flush
// of a replacement.
long step_of(long n, bool* flush_of_replace) {
  for (long i = 0; i < kStepCount; ++i) {
    if (n <= kSteps[i].ops) {
      *flush_of_replace = n == 2;
      return i + 1;
    }
    n -= kSteps[i].ops;
  }
  return 0;
}

// Makes the steps in order, skipping those that need a file that a failed
// step did not open; returns which steps failed.
std::vector<long> failed_steps() {
  std::vector<long> failed;
  disk::Handle h = disk::kNoFile;
  for (long i = 0; i < kStepCount; ++i) {
    const Handle use = kSteps[i].handle;
    if ((use == Handle::uses || use == Handle::closes) && h == disk::kNoFile) continue;
    if (!kSteps[i].op(h)) {
      failed.push_back(i + 1);
      if (use == Handle::opens) h = disk::kNoFile;
    }
    if (use == Handle::closes) h = disk::kNoFile;
  }
  return failed;
}

TEST_F(Disk, UnarmedSeamFailsNothingAndCountsEveryOperation) {
  EXPECT_TRUE(failed_steps().empty());
  EXPECT_EQ(disk::op_count(), operation_count());
  EXPECT_TRUE(exists("a"));
  EXPECT_FALSE(exists("b"));
}

TEST_F(Disk, ArmedSeamFailsExactlyTheNthOperationOfAnyKind) {
  for (long n = 1; n <= operation_count(); ++n) {
    bool flush_of_replace = false;
    const long step = step_of(n, &flush_of_replace);
    SCOPED_TRACE(std::string("failing operation ") + std::to_string(n) + ", " +
                 kSteps[step - 1].what + (flush_of_replace ? "'s folder flush" : ""));
    for (const char* f : {"a", "b"}) ::unlink(f);
    disk::fault_arm(n);
    std::vector<long> failed = failed_steps();
    EXPECT_GE(disk::op_count(), n);
    if (flush_of_replace) {
      EXPECT_TRUE(failed.empty());
      continue;
    }
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(failed.front(), step);
  }
}

TEST_F(Disk, ReplacementIsDoneWhenTheFolderCannotBeFlushed) {
  for (const char* n : {"a", "b"}) make_file(n);
  disk::fault_arm(2);  // the flush after the renaming
  EXPECT_TRUE(disk::replace("b", "a"));
  EXPECT_EQ(disk::op_count(), 2);
  EXPECT_FALSE(exists("b"));
  EXPECT_EQ(one_byte_of("a"), 'b');
}

TEST_F(Disk, FailedWriteWritesNothing) {
  disk::fault_arm(2);
  disk::Handle h = disk::open_write("a");
  ASSERT_NE(h, disk::kNoFile);
  EXPECT_FALSE(disk::write(h, "abc", 3));
  EXPECT_TRUE(disk::close(h));
  h = disk::open_read("a");
  char buf[8];
  EXPECT_EQ(disk::read(h, buf, sizeof buf), 0);
  disk::close(h);
}

TEST_F(Disk, FailedCloseStillGivesTheHandleBack) {
  disk::Handle h = disk::open_write("a");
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

  disk::Handle w = disk::open_write("a");
  ASSERT_NE(w, disk::kNoFile);
  char buf[8];
  EXPECT_EQ(disk::read(w, buf, sizeof buf), -1);  // not open for reading
  EXPECT_TRUE(disk::close(w));
  disk::Handle r = disk::open_read("a");
  ASSERT_NE(r, disk::kNoFile);
  EXPECT_FALSE(disk::write(r, "x", 1));  // not open for writing
  EXPECT_FALSE(disk::set_length(r, 0));
  EXPECT_TRUE(disk::close(r));
  EXPECT_FALSE(disk::close(r));  // closed already
}

TEST_F(Disk, RenameNeverReplacesWhateverTheCaseButReplaceDoes) {
  for (const char* n : {"a", "B"}) make_file(n);
  EXPECT_FALSE(disk::rename("a", "b"));  // "B" is there
  EXPECT_FALSE(disk::rename("a", "B"));
  EXPECT_TRUE(exists("a"));
  EXPECT_TRUE(disk::replace("a", "B"));
  EXPECT_FALSE(exists("a"));
  EXPECT_EQ(one_byte_of("B"), 'a');
}

TEST_F(Disk, RenameGivesAFileAnotherCaseOfItsOwnName) {
  disk::Handle h = disk::open_write("jwc_temp.txt");
  ASSERT_TRUE(disk::close(h));
  EXPECT_TRUE(disk::rename("jwc_temp.txt", "JWC_TEMP.TXT"));
  EXPECT_TRUE(exists("JWC_TEMP.TXT"));
  EXPECT_FALSE(exists("jwc_temp.txt"));
  ::unlink("JWC_TEMP.TXT");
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
  EXPECT_EQ(bytes_of("old.txt"), "new bytes");
  EXPECT_TRUE(disk::set_length(h, 3));
  EXPECT_EQ(bytes_of("old.txt"), "new");
  EXPECT_TRUE(disk::set_length(h, 0));
  EXPECT_EQ(bytes_of("old.txt"), "");
  EXPECT_TRUE(disk::close(h));
  EXPECT_FALSE(exists("OLD.TXT"));

  h = disk::open_overwrite("made.txt");
  ASSERT_NE(h, disk::kNoFile);
  EXPECT_TRUE(disk::close(h));
  EXPECT_TRUE(exists("made.txt"));
  EXPECT_EQ(bytes_of("made.txt"), "");
}

// Names are found whatever their ASCII case, as on the host's platform: a
// file is opened, written into and replaced under the name it bears.
TEST_F(Disk, NamesAreFoundWhateverTheirCase) {
  put("Work.tmp", "old");
  put("work.TMP", "new");  // written into Work.tmp
  EXPECT_FALSE(exists("work.TMP"));
  EXPECT_EQ(bytes_of("Work.tmp"), "new");

  disk::Handle h = disk::open_read("WORK.TMP");
  ASSERT_NE(h, disk::kNoFile);
  char buf[8];
  EXPECT_EQ(disk::read(h, buf, sizeof buf), 3);
  EXPECT_TRUE(disk::close(h));

  put("x.txt", "host");
  EXPECT_TRUE(disk::replace("WORK.TMP", "X.TXT"));  // x.txt replaced, keeps its name
  EXPECT_FALSE(exists("Work.tmp"));
  EXPECT_FALSE(exists("X.TXT"));
  EXPECT_EQ(bytes_of("x.txt"), "new");

  // Where several names match, the one spelt exactly is taken.
  if (FILE* f = std::fopen("X.TXT", "wb")) {
    std::fputs("upper", f);
    std::fclose(f);
  }
  put("x.txt", "lower");
  EXPECT_EQ(bytes_of("X.TXT"), "upper");
  EXPECT_EQ(bytes_of("x.txt"), "lower");
  EXPECT_EQ(::unlink("X.TXT"), 0);
  EXPECT_TRUE(exists("x.txt"));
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
