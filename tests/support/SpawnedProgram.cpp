/*
 * Runs a program without a shell through posix_spawn, with its standard output and error sent to
 * one truncated file and the given settings placed before the inherited environment. m_pid is the
 * only state: signal and wait act only while it is positive, wait reaps the program and clears it,
 * and the destructor kills and reaps a program not yet waited for. run is the constructor followed
 * at once by wait.
 */
#include "SpawnedProgram.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

SpawnedProgram::SpawnedProgram(const std::string& exe, std::vector<std::string> args, const std::string& outPath,
                               const std::vector<std::string>& env) {
    args.insert(args.begin(), exe);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    // The settings given come first: a program reading its environment takes the first of a name.
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    envp.push_back(nullptr);
    // posix_spawn does not search PATH, so exe must be a path; a start that fails leaves m_pid at
    // -1, so started() is false and wait() gives -1.
    if (posix_spawn(&m_pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&fa);
}

SpawnedProgram::~SpawnedProgram() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        wait();
    }
}

void SpawnedProgram::signal(int sig) {
    if (m_pid > 0) kill(m_pid, sig);
}

int SpawnedProgram::wait() {
    int status = 0;
    if (m_pid <= 0 || waitpid(m_pid, &status, 0) != m_pid) return -1;
    m_pid = -1;
    // For example, a program ended by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int SpawnedProgram::run(const std::string& exe, const std::vector<std::string>& args, const std::string& outPath) {
    return SpawnedProgram(exe, args, outPath).wait();
}
