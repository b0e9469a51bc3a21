/*
 * Runs the test X display through child processes. It names the display from the environment and
 * points $DISPLAY at it. It switches and checks the keyboard layout with setxkbmap, and it asks
 * korvanta-xsink which keys the server holds down. XSink runs korvanta-xsink as a recording window
 * whose output and event files are named after the test, and it waits for the window's ready line
 * before start returns. finish stops the process and then reads the output file.
 */
#include "XSession.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "fakes/TestFiles.h"

const char* XSession_display()
{
    const char* display = std::getenv("KORVANTA_TEST_DISPLAY");
    // An unset variable and an empty one both mean there is no display.
    if (!display || !*display)
        return nullptr;
    // $DISPLAY is overwritten on each call, so later readers in this process reach the test
    // display.
    setenv("DISPLAY", display, 1);
    return display;
}

bool XSession_setLayout(const std::string& layout)
{
    std::string output;
    if (ChildProcess_run({"/usr/bin/setxkbmap", "-display", XSession_display(), layout}, &output) != 0)
        return false;
    // A zero exit is not taken as proof; the query must report the layout, for example "layout:
    // de" and a newline for "de".
    ChildProcess_run({"/usr/bin/setxkbmap", "-display", XSession_display(), "-query"}, &output);
    return output.find("layout:     " + layout + "\n") != std::string::npos;
}

std::string XSession_pressedKeys()
{
    std::string output;
    const int status = ChildProcess_run({KORVANTA_XSINK, "--pressed", "--display", XSession_display()}, &output);
    if (status == 0 && output.empty())
        return "";
    return output.empty() ? "korvanta-xsink --pressed failed" : output;
}

bool XSink::start(const std::string& name, std::string* error, const std::vector<std::string>& extra)
{
    output_ = TestFiles_path("xsink-" + name + ".txt");
    events_ = TestFiles_path("xsink-" + name + ".events");
    // Files left by an earlier run of the same test are removed so that finish cannot return stale
    // text.
    std::remove(output_.c_str());
    std::remove(events_.c_str());
    std::vector<std::string> argv = {KORVANTA_XSINK, "--display", XSession_display(), "--output", output_,
                                     "--events",     events_};
    argv.insert(argv.end(), extra.begin(), extra.end());
    if (!process_.start(argv, error))
        return false;
    std::string line;
    // start succeeds only when the sink's first line is exactly "ready"; any other line, or none
    // in time, fails with that line in the error.
    if (!process_.readLine(&line, 10000) || line != "ready") {
        *error = "korvanta-xsink did not get ready: '" + line + "'";
        return false;
    }
    return true;
}

bool XSink::stoppedWithin(int millis) { return process_.wait(millis) == 0; }

std::string XSink::finish(int millis)
{
    // The result of the wait is ignored: stop ends the process either way, and the file's contents
    // are returned, which is empty if the file was never written.
    process_.wait(millis);
    process_.stop();
    std::ifstream in(output_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
