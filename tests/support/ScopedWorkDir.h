// Runs a test inside a fresh temporary working directory, removed with its files afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

class ScopedWorkDir
{
public:
  ScopedWorkDir() : m_previous(std::filesystem::current_path())
  {
    char name[] = "/tmp/kest-work-XXXXXX";
    m_dir = mkdtemp(name);
    std::filesystem::current_path(m_dir);
  }
  ~ScopedWorkDir()
  {
    std::filesystem::current_path(m_previous);
    std::filesystem::remove_all(m_dir);
  }
  ScopedWorkDir(const ScopedWorkDir&) = delete;
  ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

  const std::filesystem::path& path() const { return m_dir; }

private:
  std::filesystem::path m_previous;
  std::filesystem::path m_dir;
};
