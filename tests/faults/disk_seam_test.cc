// The disk's fault seam, and the failures of the platform's own file
// operations, as the run sees them through disk::*.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/disk.h"

namespace {

// Runs each test in an empty folder of its own.
class Disk : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/segchain-disk-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    home_ = ::open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    disk::fault_arm(0);
  }
  void TearDown() override {
    disk::fault_arm(0);
    for (const char* n : {"a", "b", "B"}) ::unlink(n);
    ASSERT_EQ(::fchdir(home_), 0);
    ::close(home_);
    ::rmdir(dir_.c_str());
  }
  std::string dir_;
  int home_ = -1;
};

bool exists(const char* name) { return ::access(name, F_OK) == 0; }

// One operation of every kind, in the order a run makes them; each returns
// whether it succeeded.
struct Step {
  const char* what;
  bool (*op)(disk::Handle& h);
};

const Step kSteps[] = {
    {"open_write", [](disk::Handle& h) { return (h = disk::open_write("a")) != disk::kNoFile; }},
    {"write", [](disk::Handle& h) { return disk::write(h, "xy\r\n", 4); }},
    {"flush", [](disk::Handle& h) { return disk::flush(h); }},
    {"close", [](disk::Handle& h) { return disk::close(h); }},
    {"open_read", [](disk::Handle& h) { return (h = disk::open_read("a")) != disk::kNoFile; }},
    {"read", [](disk::Handle& h) {
       char buf[16];
       return disk::read(h, buf, sizeof buf) == 4;
     }},
    {"close", [](disk::Handle& h) { return disk::close(h); }},
    {"rename", [](disk::Handle&) { return disk::rename("a", "b"); }},
    {"replace", [](disk::Handle&) { return disk::replace("b", "a"); }},
};
constexpr long kStepCount = long(sizeof kSteps / sizeof kSteps[0]);

// Makes the steps in order, skipping those that need a file that a failed
// step did not open; returns which steps failed.
std::vector<long> failed_steps() {
  std::vector<long> failed;
  disk::Handle h = disk::kNoFile;
  for (long i = 0; i < kStepCount; ++i) {
    bool needs_handle = i == 1 || i == 2 || i == 3 || i == 5 || i == 6;
    if (needs_handle && h == disk::kNoFile) continue;
    if (!kSteps[i].op(h)) {
      failed.push_back(i + 1);
      if (i == 0 || i == 4) h = disk::kNoFile;
    }
    if (i == 3 || i == 6) h = disk::kNoFile;
  }
  return failed;
}

TEST_F(Disk, UnarmedSeamFailsNothingAndCountsEveryOperation) {
  EXPECT_TRUE(failed_steps().empty());
  EXPECT_EQ(disk::op_count(), kStepCount);
  EXPECT_TRUE(exists("a"));
  EXPECT_FALSE(exists("b"));
}

TEST_F(Disk, ArmedSeamFailsExactlyTheNthOperationOfAnyKind) {
  for (long n = 1; n <= kStepCount; ++n) {
    SCOPED_TRACE(std::string("failing operation ") + std::to_string(n) + ", " + kSteps[n - 1].what);
    for (const char* f : {"a", "b"}) ::unlink(f);
    disk::fault_arm(n);
    std::vector<long> failed = failed_steps();
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(failed.front(), n);
    EXPECT_GE(disk::op_count(), n);
  }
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
  EXPECT_TRUE(disk::close(r));
  EXPECT_FALSE(disk::close(r));  // closed already
}

TEST_F(Disk, RenameNeverReplacesWhateverTheCaseButReplaceDoes) {
  for (const char* n : {"a", "B"}) {
    disk::Handle h = disk::open_write(n);
    ASSERT_TRUE(disk::write(h, n, 1));
    ASSERT_TRUE(disk::close(h));
  }
  EXPECT_FALSE(disk::rename("a", "b"));  // "B" is there
  EXPECT_FALSE(disk::rename("a", "B"));
  EXPECT_TRUE(exists("a"));
  EXPECT_TRUE(disk::replace("a", "B"));
  EXPECT_FALSE(exists("a"));
  disk::Handle h = disk::open_read("B");
  char buf[4];
  ASSERT_EQ(disk::read(h, buf, sizeof buf), 1);
  EXPECT_EQ(buf[0], 'a');
  disk::close(h);
}

TEST_F(Disk, RenameGivesAFileAnotherCaseOfItsOwnName) {
  disk::Handle h = disk::open_write("jwc_temp.txt");
  ASSERT_TRUE(disk::close(h));
  EXPECT_TRUE(disk::rename("jwc_temp.txt", "JWC_TEMP.TXT"));
  EXPECT_TRUE(exists("JWC_TEMP.TXT"));
  EXPECT_FALSE(exists("jwc_temp.txt"));
  ::unlink("JWC_TEMP.TXT");
}

}  // namespace
