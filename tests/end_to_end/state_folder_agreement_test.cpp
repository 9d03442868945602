// The program and the scripts inside Resolve must find one bridge folder from the
// same environment: both rules asked side by side, the scripts' in a process of its
// own started from another working folder.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/support/test_env.h"
#include "trial_free_app/common/paths.h"
#include "trial_free_app/tamsel/backend_deployment.h"
#include "trial_free_app/tamsel/resolve_protocol.h"

namespace nimbrel {
namespace {
namespace fs = std::filesystem;

// The scripts' state folder, as the bytes of its path.
std::string scripts_state_dir() {
  QTemporaryDir elsewhere;
  QProcess python;
  python.setWorkingDirectory(elsewhere.path());
  python.start(NIMBREL_PYTHON_EXECUTABLE,
               {"-c",
                "import os, sys; sys.path.insert(0, sys.argv[1]); import resolve_backend_protocol as p; "
                "sys.stdout.buffer.write(os.fsencode(p.state_dir()))",
                path_to_qstring(bundled_backend_dir())});
  EXPECT_TRUE(python.waitForFinished(30000));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  return python.readAllStandardOutput().toStdString();
}

TEST(StateFolderAgreement, ProgramAndScriptsFindTheSameFolder) {
  testing::TempDir dir;
  const std::string home = path_to_text(dir / "h\xff\xfe");
  const struct {
    std::optional<std::string> local_app_data, temp;
  } cases[] = {{path_to_text(dir / "local"), path_to_text(dir / "temp")},
               {"", path_to_text(dir / "temp")},
               {std::nullopt, std::nullopt},
               {"", ""}};
  for (const auto &env : cases) {
    testing::ScopedEnv home_env("HOME", home);
    testing::ScopedEnv local("LOCALAPPDATA", env.local_app_data);
    testing::ScopedEnv temp("TEMP", env.temp);
    const fs::path program = bridge_state_dir();
    EXPECT_TRUE(program.is_absolute()) << program;
    EXPECT_EQ(scripts_state_dir(), path_to_text(program));
  }
}

} // namespace
} // namespace nimbrel
