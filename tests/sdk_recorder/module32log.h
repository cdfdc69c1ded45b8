// The SDK's log module (32) written to a file of the test's own as well, and read back.
#ifndef TESTS_SDK_RECORDER_MODULE32LOG_H
#define TESTS_SDK_RECORDER_MODULE32LOG_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ulx/debuglog.h"

// Sends the SDK's log module to a file in a temporary directory for as long as the object lives,
// so that a test can read the lines back with Text(). The settings sit in the one record of
// DEBUGLOG_MOD_NETSDK, so two live objects would overwrite each other's path. Copying is ruled out
// because the first copy destroyed would delete the file of the other.
class CModule32File {
public:
    CModule32File()
    {
        char achDir[] = "/tmp/module32-XXXXXX";
        // mkdtemp replaces the X's in achDir itself, so the array holds the real name afterwards.
        // If it fails, the file goes straight into /tmp.
        m_strDir = mkdtemp(achDir) != nullptr ? achDir : "/tmp";
        m_strPath = m_strDir + "/corvalink.log";
        TDebugLogModule *ptMod = DebugLogModule(DEBUGLOG_MOD_NETSDK);
        ptMod->dwFileFlag = 1;
        ptMod->nFileLevel = 2;
        ptMod->dwFileSizeMB = 16;
        snprintf(ptMod->achFilePath, sizeof(ptMod->achFilePath), "%s", m_strPath.c_str());
    }
    ~CModule32File()
    {
        // File output is switched off before the file and its directory are removed.
        DebugLogModule(DEBUGLOG_MOD_NETSDK)->dwFileFlag = 0;
        unlink(m_strPath.c_str());
        rmdir(m_strDir.c_str());
    }
    CModule32File(const CModule32File &) = delete;
    CModule32File &operator=(const CModule32File &) = delete;

    // Gives "" when the file cannot be opened, for instance before anything was logged.
    std::string Text() const
    {
        std::ifstream tFile(m_strPath);
        std::stringstream ss;
        ss << tFile.rdbuf();
        return ss.str();
    }

private:
    std::string m_strDir;
    std::string m_strPath;
};

#endif
