/*
 * Checks how a name turns into a path: search paths, resolution folders, the lookup dictionary,
 * and the cache that remembers found answers but not misses. The usual pattern is to place files
 * with asset(), configure `fu`, and compare what fullPathForFilename returns. Settings and cached
 * answers live on in `fu` between the cases of a table, so loops either set them again or use a
 * new file name for each case. Tests that need access to inner steps, or a replaced property list
 * parser, make their own OpenFileUtils or LookupFileUtils and call init() on it before use.
 */
#include "engine/foundation/FileUtils.h"

#include "tests/engine/foundation/FileUtilsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using engine::FileUtils;
using engine::Value;
using engine::ValueMap;
using Strings = std::vector<std::string>;

namespace {

class FileUtilsResolutionTest : public bqtest::FileUtilsFixture {};

// Answers prepared maps instead of parsing property lists, and remembers what it was asked for.
class LookupFileUtils : public bqtest::OpenFileUtils {
public:
    ValueMap getValueMapFromFile(const std::string& filename) override
    {
        // Noted before the lookup, so requests for files without a prepared map are recorded too.
        asked.push_back(filename);
        const auto found = maps.find(filename);
        return found == maps.end() ? ValueMap() : found->second;
    }

    // Keyed by the exact name passed in, which for dictionary files is the resolved full path.
    std::map<std::string, ValueMap> maps;
    Strings asked;
};

// A value of type NONE leaves its key out altogether. A missing version can thus be told from a
// wrong one, while the "metadata" map itself is always present.
ValueMap lookupFile(const Value& version, const Value& filenames)
{
    ValueMap metadata;
    if (version.getType() != Value::Type::NONE) metadata["version"] = version;
    ValueMap file;
    file["metadata"] = Value(metadata);
    if (filenames.getType() != Value::Type::NONE) file["filenames"] = filenames;
    return file;
}

}  // namespace

TEST_F(FileUtilsResolutionTest, InstanceIsSharedAndComesBackFreshAfterDestroy)
{
    EXPECT_EQ(FileUtils::getInstance(), fu);
    EXPECT_EQ(fu->getSearchPaths(), Strings({""}));
    EXPECT_EQ(fu->getSearchResolutionsOrder(), Strings({""}));
    EXPECT_TRUE(fu->getOriginalSearchPaths().empty());

    fu->addSearchPath("a");
    fu->addSearchResolutionsOrder("hd");
    fu->setWritablePath("/w/");
    FileUtils::destroyInstance();
    FileUtils* fresh = FileUtils::getInstance();
    ASSERT_NE(fresh, nullptr);
    // The old pointer dangles after destroyInstance, so the fixture is pointed at the new instance
    // before anything else uses it.
    fu = fresh;
    EXPECT_EQ(fresh->getSearchPaths(), Strings({""}));
    EXPECT_EQ(fresh->getSearchResolutionsOrder(), Strings({""}));
    EXPECT_TRUE(fresh->getOriginalSearchPaths().empty());
    // Only the old value is ruled out, since the default depends on the user's environment.
    EXPECT_NE(fresh->getWritablePath(), "/w/");
}

TEST_F(FileUtilsResolutionTest, PopupNotifyStartsOnAndFollowsTheSetter)
{
    EXPECT_TRUE(fu->isPopupNotify());
    fu->setPopupNotify(false);
    EXPECT_FALSE(fu->isPopupNotify());
    fu->setPopupNotify(true);
    EXPECT_TRUE(fu->isPopupNotify());
}

TEST_F(FileUtilsResolutionTest, FirstHitInSearchPathThenResolutionOrderWins)
{
    fu->setSearchPaths({"a", "b"});
    fu->setSearchResolutionsOrder({"hd"});
    // The order tried for img/<file>: a/img/hd, a/img, b/img/hd, b/img. Every non-empty subset is checked.
    const Strings folders = {"a/img/hd/", "a/img/", "b/img/hd/", "b/img/"};
    // Bit i of the mask puts the file into folders[i]. Mask 6, binary 0110, fills a/img/ and
    // b/img/hd/, and a/img/ must win.
    for (int mask = 1; mask < 16; ++mask) {
        // A new name for each mask keeps files and cached answers of earlier rounds out of the
        // way.
        const std::string file = "f" + std::to_string(mask) + ".png";
        int first = -1;
        // Runs downwards so that the last assignment leaves `first` at the lowest index, which is
        // the folder expected to win.
        for (int i = 3; i >= 0; --i) {
            if ((mask & (1 << i)) == 0) continue;
            asset(folders[i] + file);
            first = i;
        }
        SCOPED_TRACE(mask);
        EXPECT_EQ(fu->fullPathForFilename("img/" + file), root() + folders[first] + file);
    }
}

TEST_F(FileUtilsResolutionTest, ResolutionFolderGoesAfterTheNamesOwnFolder)
{
    fu->setSearchPaths({"s"});
    fu->setSearchResolutionsOrder({"hd"});
    asset("s/hd/x/y.png");  // the resolution folder in front of the name's folder is not looked at
    EXPECT_EQ(fu->fullPathForFilename("x/y.png"), "");
    const std::string expected = asset("s/x/hd/y.png");
    EXPECT_EQ(fu->fullPathForFilename("x/y.png"), expected);

    bqtest::OpenFileUtils utils;
    ASSERT_TRUE(utils.init());
    // The pieces join as s/ + x/ + hd/ + y.png. Without the resolution folder the result would be
    // s/x/y.png, which does not exist, so the next call gives an empty string.
    EXPECT_EQ(utils.getPathForFilename("x/y.png", "hd/", "s/"), expected);
    EXPECT_EQ(utils.getPathForFilename("x/y.png", "", "s/"), "");
}

TEST_F(FileUtilsResolutionTest, EmptyAbsoluteAndMissingNames)
{
    EXPECT_EQ(fu->fullPathForFilename(""), "");
    // An absolute name comes back unchanged without a look at the disk, so a non-empty answer is
    // no proof that the file exists.
    EXPECT_EQ(fu->fullPathForFilename("/no/such/file"), "/no/such/file");
    EXPECT_EQ(fu->fullPathForFilename("late.png"), "");
    // A miss is not remembered: the file is found once it appears.
    const std::string late = asset("late.png");
    EXPECT_EQ(fu->fullPathForFilename("late.png"), late);
}

TEST_F(FileUtilsResolutionTest, AMissedNameIsFoundOnceItAppearsHoweverItComes)
{
    struct Case {
        const char* name;
        std::string lookedFor;
        // Makes the name findable; answers the path it should now resolve to.
        std::function<std::string(const std::string& file)> appear;
    };
    // Each case has its own file name, because an answer found in one case could otherwise be
    // remembered in the next.
    const std::vector<Case> cases = {
        {"written through the utilities", "w.png",
         [&](const std::string& file) {
             EXPECT_TRUE(fu->writeStringToFile("x", root() + "a/" + file));
             return root() + "a/" + file;
         }},
        {"written by other means", "o.png", [&](const std::string& file) { return asset("a/" + file); }},
        {"renamed into place", "r.png",
         [&](const std::string& file) {
             // The file is first written outside the search path, so only the rename can make it
             // findable.
             const std::string aside = scratch(file);
             EXPECT_TRUE(fu->writeStringToFile("x", aside));
             EXPECT_TRUE(fu->renameFile(aside, root() + "a/" + file));
             return root() + "a/" + file;
         }},
        {"in a folder made after the miss", "new/n.png", [&](const std::string& file) { return asset("a/" + file); }},
        {"in a search path added after the miss", "p.png",
         [&](const std::string&) {
             fu->addSearchPath("b");
             return root() + "b/p.png";
         }},
        {"in search paths set after the miss", "s.png",
         [&](const std::string&) {
             fu->setSearchPaths({"a", "b"});
             return root() + "b/s.png";
         }},
        {"in a resolution folder added after the miss", "h.png",
         [&](const std::string&) {
             fu->addSearchResolutionsOrder("hd", true);
             return root() + "a/hd/h.png";
         }},
    };
    asset("a/kept.png");
    // These files are on disk from the start but out of reach until the settings change, so those
    // cases test the settings and not the arrival of a file.
    for (const char* early : {"b/p.png", "b/s.png", "a/hd/h.png"}) asset(early);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases add folders, so both lists are put back before each one.
        fu->setSearchResolutionsOrder({""});
        fu->setSearchPaths({"a"});
        ASSERT_EQ(fu->fullPathForFilename("kept.png"), root() + "a/kept.png");
        ASSERT_EQ(fu->fullPathForFilename(c.lookedFor), "");
        // Asked twice on purpose: whatever the first miss left behind may serve the second, but
        // must not hide the file once it appears.
        ASSERT_EQ(fu->fullPathForFilename(c.lookedFor), "");
        const std::string expected = c.appear(c.lookedFor);
        EXPECT_EQ(fu->fullPathForFilename(c.lookedFor), expected);
        EXPECT_TRUE(fu->isFileExist(c.lookedFor));
    }
}

TEST_F(FileUtilsResolutionTest, SearchFoldersThatLackANameAreNotStatedForItButTheWritableFolderIs)
{
    struct Case {
        const char* name;
        Strings searchPaths;
        const char* writable;  // relative to the root, or empty for the default one outside it
        // Failed looks at single paths that resolving one name may cost.
        std::uint64_t missedPerName;
    };
    // Ordinary folders that lack the name cost no failed look, and neither do folders that do not
    // exist. The writable folder, or one inside it, costs one for each name, which makes 8 for the
    // 8 names.
    const std::vector<Case> cases = {
        {"asset folders", {"a", "b", "c"}, "", 0},
        {"a search folder that does not exist", {"none", "deeper/none", "c"}, "", 0},
        {"the writable folder among them", {"save", "a", "c"}, "save/", 1},
        {"a folder inside the writable one", {"save/sub", "c"}, "save/", 1},
    };
    asset("a/other.png");
    asset("b/other.png");
    asset("save/sub/other.png");
    constexpr int kNames = 8;
    // The files lie in "c", the last folder of each list, so the folders before it are passed over
    // without a hit.
    for (int i = 0; i < kNames; ++i) asset("c/name" + std::to_string(i) + ".png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fu->setWritablePath(*c.writable != '\0' ? root() + c.writable : std::string());
        // Setting the paths also empties the cache. Without that, later cases would get remembered
        // answers and the count would stay at zero.
        fu->setSearchPaths(c.searchPaths);
        // The counter belongs to the class and not to an instance, so only the difference between
        // two readings means anything.
        const std::uint64_t before = FileUtils::getMissedProbeCount();
        for (int i = 0; i < kNames; ++i) {
            const std::string name = "name" + std::to_string(i) + ".png";
            EXPECT_EQ(fu->fullPathForFilename(name), root() + "c/" + name);
        }
        EXPECT_EQ(FileUtils::getMissedProbeCount() - before, c.missedPerName * kNames);
    }
}

TEST_F(FileUtilsResolutionTest, TheFirstSearchFolderHoldingTheFileWinsWhateverKindOfFolderItIs)
{
    // In lookup order: one that climbs out (refused), one outside the root (absolute), the writable folder
    // (examined name by name), two listed asset folders, then the root itself.
    const std::string outside = scratch("outside/");
    std::filesystem::create_directories(outside);
    asset("other/kept.png");
    fu->setWritablePath(root() + "save/");
    fu->setSearchPaths({"../root/other", outside, "save", "a", "b"});
    // Lists every asset folder of the search before the files of the cases exist.
    ASSERT_EQ(fu->fullPathForFilename("kept.png"), "");
    struct Case {
        const char* name;
        Strings holders;  // folders (under the root, or "outside/") that get the file, in any order
        Strings gone;     // of those, the ones whose file is taken away again after the first look
        Strings dangling; // folders where the name is a link to nothing
        // An empty string stands for the root folder itself, so "no answer" has to be null.
        const char* found;  // the folder whose file is the answer, or null for none
    };
    const std::vector<Case> cases = {
        {"b only", {"b/"}, {}, {}, "b/"},
        {"a before b", {"b/", "a/"}, {}, {}, "a/"},
        {"the writable folder before a", {"a/", "save/"}, {}, {}, "save/"},
        {"the outside folder before the writable one", {"save/", "outside/"}, {}, {}, "outside/"},
        {"the root last", {""}, {}, {}, ""},
        {"a climbing path finds nothing", {"other/"}, {}, {}, nullptr},
        {"a dangling link in a", {"b/"}, {}, {"a/"}, "b/"},
        {"removed from a after a miss", {"a/", "b/"}, {"a/"}, {}, "b/"},
        {"removed from the only folder after a miss", {"a/"}, {"a/"}, {}, nullptr},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The running number gives each case a name that has not been cached or placed before.
        const std::string file = "case" + std::to_string(index++) + ".png";
        // "outside/" is a marker for the absolute scratch folder, and other names are taken below
        // the root.
        const auto place = [&](const std::string& folder) {
            return folder == "outside/" ? outside + file : root() + folder + file;
        };
        // Looked for before it exists, so that the folders are listed without it.
        ASSERT_EQ(fu->fullPathForFilename(file), "");
        for (const auto& folder : c.holders) {
            // The folder may not exist yet. It then appears after the first miss, and the next
            // lookup has to notice it.
            std::filesystem::create_directories(std::filesystem::path(place(folder)).parent_path());
            std::FILE* made = std::fopen(place(folder).c_str(), "w");
            ASSERT_NE(made, nullptr);
            std::fclose(made);
        }
        // The name is present in the folder but leads nowhere, so finding it there is not enough
        // and the search must go on to "b". create_symlink makes no parent folder: "a/" is there
        // because an earlier case created it.
        for (const auto& folder : c.dangling) std::filesystem::create_symlink(base.path() + "nowhere", place(folder));
        if (!c.gone.empty()) {
            // Seen by a look that the cache does not keep: a miss of a second name in the same folders.
            ASSERT_EQ(fu->fullPathForFilename("never" + file), "");
            // Removed after the folder was seen with the file in it, so an answer taken from that
            // earlier look alone would be wrong.
            for (const auto& folder : c.gone) ASSERT_TRUE(std::filesystem::remove(place(folder)));
        }
        const std::string expected = c.found == nullptr ? std::string() : place(c.found);
        EXPECT_EQ(fu->fullPathForFilename(file), expected);
        EXPECT_EQ(fu->isFileExist(file), !expected.empty());
    }
}

TEST_F(FileUtilsResolutionTest, NamesNotYetResolvedFollowANewResourceRoot)
{
    asset("a/old.png");
    fu->setSearchPaths({"a"});
    // Resolved before the root changes, so that this answer is already in the cache.
    ASSERT_EQ(fu->fullPathForFilename("old.png"), root() + "a/old.png");
    const std::string other = base.path() + "other/";
    base.write("other/a/new.png", "x");
    // Search paths are kept relative, so "a/" now leads into the new root without being set again.
    engine::FileUtilsLinux::setResourceRoot(other);
    EXPECT_EQ(fu->fullPathForFilename("new.png"), other + "a/new.png");
    // An answer already given keeps the old root.
    EXPECT_EQ(fu->fullPathForFilename("old.png"), root() + "a/old.png");
}

TEST_F(FileUtilsResolutionTest, CacheSurvivesOrIsEmptiedByEachOperation)
{
    struct Case {
        const char* name;
        std::function<void(FileUtils*)> operation;
        bool cacheSurvives;
    };
    // Replacing a list or the dictionary drops the remembered answers, while setting an identical
    // resolution order does not. The two add functions keep them, so a name already resolved goes
    // on giving its old path even if the added folder would win.
    const std::vector<Case> cases = {
        {"nothing", [](FileUtils*) {}, true},
        {"purgeCachedEntries", [](FileUtils* f) { f->purgeCachedEntries(); }, false},
        {"setSearchPaths", [](FileUtils* f) { f->setSearchPaths({"b"}); }, false},
        {"setSearchResolutionsOrder changed", [](FileUtils* f) { f->setSearchResolutionsOrder({"hd"}); }, false},
        {"setSearchResolutionsOrder same", [](FileUtils* f) { f->setSearchResolutionsOrder({""}); }, true},
        {"setFilenameLookupDictionary", [](FileUtils* f) { f->setFilenameLookupDictionary(ValueMap()); }, false},
        {"addSearchPath", [](FileUtils* f) { f->addSearchPath("c"); }, true},
        {"addSearchResolutionsOrder", [](FileUtils* f) { f->addSearchResolutionsOrder("hd", true); }, true},
    };
    const std::string inA = asset("a/x.png");
    const std::string inB = asset("b/x.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fu->setSearchResolutionsOrder({""});
        // Also empties the cache, so that no answer from the previous case is left when x.png is
        // resolved here.
        fu->setSearchPaths({"b"});
        ASSERT_EQ(fu->fullPathForFilename("x.png"), inB);
        c.operation(fu);
        // "a" in front would now win, unless the earlier answer is still remembered.
        fu->addSearchPath("a", true);
        // If the cache survived, the answer from "b" stays; otherwise the search runs again and
        // meets "a" first.
        EXPECT_EQ(fu->fullPathForFilename("x.png"), c.cacheSurvives ? inB : inA);
    }
}

TEST_F(FileUtilsResolutionTest, SetSearchPathsNormalisesAndAddsTheDefaultRootOnce)
{
    struct Case {
        Strings given;
        Strings resolved;
    };
    // Folder names gain a closing slash, and the default root, an empty entry, goes last unless
    // the caller placed it. The original list keeps the strings as given, without the added root.
    const std::vector<Case> cases = {
        {{}, {""}},
        {{"a", "/abs", "b/"}, {"a/", "/abs/", "b/", ""}},
        {{"", "a"}, {"", "a/"}},
    };
    for (const auto& c : cases) {
        fu->setSearchPaths(c.given);
        EXPECT_EQ(fu->getSearchPaths(), c.resolved);
        EXPECT_EQ(fu->getOriginalSearchPaths(), c.given);
    }
    fu->setSearchPaths({"x", "y"});
    // Handing the getter's result back must work even if it refers to the very list being
    // replaced.
    fu->setSearchPaths(fu->getOriginalSearchPaths());
    EXPECT_EQ(fu->getSearchPaths(), Strings({"x/", "y/", ""}));
    EXPECT_EQ(fu->getOriginalSearchPaths(), Strings({"x", "y"}));
}

TEST_F(FileUtilsResolutionTest, AddSearchPathAppendsOrPrependsAndKeepsDuplicates)
{
    fu->addSearchPath("a");
    fu->addSearchPath("a");
    fu->addSearchPath("/f", true);
    // The list starts with the default root alone. Both "a/" entries go behind it and "/f/" goes
    // in front. The default root does not show up among the original paths.
    EXPECT_EQ(fu->getSearchPaths(), Strings({"/f/", "", "a/", "a/"}));
    EXPECT_EQ(fu->getOriginalSearchPaths(), Strings({"/f", "a", "a"}));
}

TEST_F(FileUtilsResolutionTest, ResolutionOrderIsNormalisedAndKeepsOneEmptyEntry)
{
    struct Case {
        Strings given;
        Strings stored;
    };
    // The empty entry stands for the name's own folder without a resolution. It is appended only
    // when the caller did not give one, so its place in the order can be chosen.
    const std::vector<Case> cases = {
        {{"hd"}, {"hd/", ""}},
        {{"", "hd"}, {"", "hd/"}},
        {{"sd/", "hd"}, {"sd/", "hd/", ""}},
        {{}, {""}},
    };
    for (const auto& c : cases) {
        fu->setSearchResolutionsOrder(c.given);
        EXPECT_EQ(fu->getSearchResolutionsOrder(), c.stored);
    }
    // Continues from the single empty entry left by the last case, so the order of the table
    // matters here.
    fu->addSearchResolutionsOrder("sd", true);
    fu->addSearchResolutionsOrder("x/");
    EXPECT_EQ(fu->getSearchResolutionsOrder(), Strings({"sd/", "", "x/"}));
}

TEST_F(FileUtilsResolutionTest, LookupDictionaryReplacesTheNameButCachesUnderTheRequestedOne)
{
    ValueMap lookup;
    lookup["a.png"] = Value("b.png");
    fu->setFilenameLookupDictionary(lookup);
    EXPECT_EQ(fu->getNewFilename("a.png"), "b.png");
    EXPECT_EQ(fu->getNewFilename("c.png"), "c.png");

    const std::string b = asset("b.png");
    EXPECT_EQ(fu->fullPathForFilename("a.png"), b);
    // With the file gone, "a.png" still gives its remembered path while "b.png" is searched anew
    // and missed. This shows that the cache key is the requested name and not its replacement.
    ASSERT_EQ(std::remove(b.c_str()), 0);
    EXPECT_EQ(fu->fullPathForFilename("a.png"), b);
    EXPECT_EQ(fu->fullPathForFilename("b.png"), "");

    // The name is replaced first and then put behind the folder part of the second argument.
    // Nothing is looked up on disk: dir/b.png does not exist.
    EXPECT_EQ(fu->fullPathFromRelativeFile("a.png", "dir/list.plist"), "dir/b.png");
    EXPECT_EQ(fu->fullPathFromRelativeFile("a.png", "list.plist"), "b.png");
    EXPECT_EQ(fu->fullPathFromRelativeFile("c.png", "/x/y/list.plist"), "/x/y/c.png");
}

TEST_F(FileUtilsResolutionTest, LookupDictionaryFileIsInstalledOnlyWhenItsVersionIsOne)
{
    ValueMap newNames;
    newNames["a.png"] = Value("new.png");
    struct Case {
        const char* name;
        const char* file;
        ValueMap contents;
        const char* expected;  // what a.png resolves to afterwards
    };
    // "new.png" means the file was installed and "old.png" that the earlier dictionary stayed.
    // "a.png" means that version 1 was accepted without a usable map, which leaves no replacements
    // at all.
    const std::vector<Case> cases = {
        {"version 1", "lookup.plist", lookupFile(Value(1), Value(newNames)), "new.png"},
        {"version 2", "lookup.plist", lookupFile(Value(2), Value(newNames)), "old.png"},
        {"version missing", "lookup.plist", lookupFile(Value(), Value(newNames)), "old.png"},
        {"no metadata", "lookup.plist", ValueMap{{"filenames", Value(newNames)}}, "old.png"},
        {"empty file", "lookup.plist", ValueMap(), "old.png"},
        {"file missing", "missing.plist", lookupFile(Value(1), Value(newNames)), "old.png"},
        {"filenames not a map", "lookup.plist", lookupFile(Value(1), Value("text")), "a.png"},
    };
    // The three possible answers exist on disk, so the path returned tells which dictionary was in
    // use.
    asset("lookup.plist");
    asset("a.png");
    asset("old.png");
    asset("new.png");
    ValueMap oldNames;
    oldNames["a.png"] = Value("old.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so that the cache and the list of requests start empty.
        LookupFileUtils utils;
        ASSERT_TRUE(utils.init());
        utils.setFilenameLookupDictionary(oldNames);
        // Puts the old answer into the cache. Getting new.png later therefore also proves that
        // installing a dictionary empties it.
        ASSERT_EQ(utils.fullPathForFilename("a.png"), root() + "old.png");
        // The map is prepared even for missing.plist, which is not on disk. The empty request list
        // below then shows that the file was not even opened for parsing.
        utils.maps[root() + c.file] = c.contents;
        utils.loadFilenameLookupDictionaryFromFile(c.file);
        EXPECT_EQ(utils.fullPathForFilename("a.png"), root() + c.expected);
        if (std::string(c.file) == "lookup.plist") EXPECT_EQ(utils.asked, Strings({root() + "lookup.plist"}));
        else EXPECT_TRUE(utils.asked.empty());
    }
}

TEST_F(FileUtilsResolutionTest, DirectoryExistenceSearchesAndRemembersTheFolder)
{
    fu->setSearchPaths({"a", "b"});
    const std::string inB = assetFolder("b/img");
    asset("b/img/file.png");
    EXPECT_TRUE(fu->isDirectoryExist("img"));
    // "a" comes first, but the folder found in "b" is remembered under "img".
    assetFolder("a/img");
    EXPECT_EQ(fu->fullPathForFilename("img"), root() + "b/img");

    // The name resolves, since files and folders share one search, but what it leads to is not a
    // folder.
    EXPECT_FALSE(fu->isDirectoryExist("img/file.png"));
    EXPECT_FALSE(fu->isDirectoryExist("none"));
    EXPECT_TRUE(fu->isDirectoryExist(inB));
    EXPECT_FALSE(fu->isDirectoryExist(root() + "b/img/file.png"));
    EXPECT_FALSE(fu->isDirectoryExist(root() + "none"));
    // Found through the default root, with a closing slash in the name accepted.
    EXPECT_TRUE(fu->isDirectoryExist("b/img/"));
}

TEST_F(FileUtilsResolutionTest, FileExistenceForRelativeAndAbsoluteNames)
{
    const std::string file = asset("sub/there.txt");
    struct Case {
        std::string name;
        bool exists;
    };
    // Relative names go through the search, while absolute ones are checked on disk directly. An
    // empty name does not exist, although the root folder does.
    const std::vector<Case> cases = {
        {"sub/there.txt", true}, {"sub/missing.txt", false}, {file, true},
        {root() + "sub/missing.txt", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fu->isFileExist(c.name), c.exists);
    }
}

TEST_F(FileUtilsResolutionTest, AbsolutePathIsOneThatStartsWithASlash)
{
    // Only the first character counts, so "~/a" is relative and the tilde is not expanded.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", false}, {"/", true}, {"/a", true}, {"a/b", false}, {"./a", false}, {"~/a", false},
    };
    for (const auto& [path, absolute] : cases) EXPECT_EQ(fu->isAbsolutePath(path), absolute) << path;
}

TEST_F(FileUtilsResolutionTest, GenericJoinAddsTheSeparatorThePlatformJoinDoesNot)
{
    bqtest::OpenFileUtils utils;
    ASSERT_TRUE(utils.init());
    const std::string file = scratch("dir/f.txt");
    std::FILE* out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fclose(out);
    const std::string dir = base.path() + "scratch/dir";
    // A slash is added only where it is missing, so both spellings of the folder give the same
    // path. The file must also exist, or the answer is empty.
    EXPECT_EQ(utils.genericJoin(dir, "f.txt"), dir + "/f.txt");
    EXPECT_EQ(utils.genericJoin(dir + "/", "f.txt"), dir + "/f.txt");
    EXPECT_EQ(utils.genericJoin(dir, "g.txt"), "");
    EXPECT_EQ(utils.getFullPathForDirectoryAndFilename(dir + "/", "f.txt"), dir + "/f.txt");
    // The platform version glues the two strings together as they are. Without the slash it looks
    // for ".../scratch/dirf.txt", which does not exist, so callers must pass folders that end in a
    // slash.
    EXPECT_EQ(utils.getFullPathForDirectoryAndFilename(dir, "f.txt"), "");
}
