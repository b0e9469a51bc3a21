/*
 * Builds the rule records in memory, saves them with KvfWriter_saveFile under fileName in the
 * scratch folder and returns the path. The save's result is not checked, so a failed save shows
 * only later, when the file is loaded.
 */
#include "fakes/HelloRules.h"

#include "fakes/TestFiles.h"
#include "rules/source/KvfWriter.h"

std::string HelloRules_write(const std::string& fileName)
{
    KvfSymbolRuleRecord ctrl;
    ctrl.function = 0x0002;
    ctrl.type = 1;
    ctrl.length = -1;
    ctrl.keys = {{0x11, 0x01}};
    KvfFileRecords file;
    file.components = {
        {"symbols", {}, {}, {ctrl}},
        {"structure", {}, {{{"leftmiddlerightWord"}}, {{"left-L", "middle-M", "right-R"}}}, {}},
        {"leftmiddlerightWord", {{0x0001, 0x0001, 0x0001, "hello"}}, {}, {}},
        {"left-L", {{0, 0, 0, ""}}, {}, {}},
        {"middle-M", {{0, 0, 0, ""}}, {}, {}},
        {"right-R", {{0, 0, 0x0002, "."}}, {}, {}},
    };
    const std::string path = TestFiles_path(fileName);
    KvfWriter_saveFile(file, path.c_str());
    return path;
}
