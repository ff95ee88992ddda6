#!/usr/bin/env python3
"""Sorts a target's C++ sources into unity groups in which no two files define the same file-local name.

    unity_groups.py OUTPUT SIZE LIST

LIST holds one 'target<TAB>source' line per C++ source of each target. Writes a CMake script that calls
bq_unity_file(TARGET INDEX SOURCE...) for each group of two to SIZE sources of a target. Files that define macros or
use a namespace at file scope leak their effect into the files after them: each closes a group, as its last file,
and no name of the group's other files may appear in it (files that use namespaces may close it together, each using
every namespace the ones before it use). (Libraries whose objects must stay apart, such as types that register
themselves, are left out of the listing by cmake/UnityGroups.cmake.) File-local names are read without a compiler,
so the reading errs towards seeing too many: a name seen in two files only keeps them apart. A type alias spelt
alike in two files does not: a scope may declare one again as the same type.
"""
import os
import re
import sys

_token = re.compile(r"[A-Za-z_]\w*|\d[\w.']*|::|\S")
_strip = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
_raw = re.compile(r'R"([^(\s]*)\(.*?\)\1"', re.S)
_macro = re.compile(r"[A-Z][A-Z0-9_]*$")
_keywords = {"const", "constexpr", "inline", "static", "volatile", "noexcept", "override", "final",
             "return", "sizeof", "decltype", "operator", "template", "typename", "struct", "class", "enum",
             "union", "namespace", "using", "typedef", "if", "for", "while", "switch", "new", "delete",
             "nullptr", "true", "false", "this", "public", "private", "protected", "virtual"}


_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# System headers whose macros (X11's Status, Bool, None, ...) would rename the code of the files after them.
_macro_header = re.compile(r"#\s*include\s*<X11/")
_project_include = re.compile(r'#\s*include\s*"([^"]+)"')
_macro_seen = {}


def includes_macro_header(path, visiting=()):
    """Whether the file, or a header of the tree it includes, includes a system header known for its macros."""
    if path in _macro_seen:
        return _macro_seen[path]
    if path in visiting or not os.path.isfile(path):
        return False
    found = False
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if _macro_header.match(line.strip()):
                found = True
                break
            include = _project_include.match(line.strip())
            if include and includes_macro_header(os.path.join(_root, include.group(1)), visiting + (path,)):
                found = True
                break
    _macro_seen[path] = found
    return found


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    # Preprocessor lines are dropped (a file that defines a macro stays alone, so its continued lines do not
    # matter); comments and literals are blanked.
    lines, alone = [], includes_macro_header(path)
    for line in _raw.sub('""', text).splitlines():
        stripped = line.strip()
        if stripped.startswith("#"):
            if re.match(r"#\s*define\b", stripped):
                alone = True
            lines.append("")
            continue
        lines.append(line)
    body = _strip.sub(" ", "\n".join(lines))
    if re.search(r"^\s*using\s+namespace\b", body, re.M):
        alone = True
    return body, alone


def defines_macros(path):
    """Whether the file defines a macro or includes a header known for its macros."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    return includes_macro_header(path) or re.search(r"^\s*#\s*define\b", text, re.M) is not None


def namespaces_used(body):
    """The namespaces the file's using-directives name."""
    return frozenset(re.findall(r"^\s*using\s+namespace\s+([\w:]+)\s*;", body, re.M))


def local_names(body):
    """Names declared at the top of anonymous namespaces and by file-scope static declarations."""
    tokens = _token.findall(body)
    names = set()
    # stack of brace kinds: 'ns' (named namespace), 'anon', 'enum' (a plain enum's body), 'other'
    stack = []
    paren = 0
    pending = None  # kind of the next '{'
    statement = []  # tokens of the current declaration at namespace level
    enum_static = False
    braced = 0  # braces inside a declaration's parentheses: 'f(const Map& extra = {})'
    for i, tok in enumerate(tokens):
        inside_anon = "anon" in stack
        at_namespace_level = all(kind in ("ns", "anon") for kind in stack)
        if at_namespace_level and (paren > 0 or braced) and tok in "{}":
            braced += 1 if tok == "{" else -1
            statement.append(tok)
            continue
        if stack and stack[-1] == "enum" and tok != "}":
            # a plain enum's values belong to the enclosing namespace
            if ("anon" in stack or enum_static) and is_name(tok):
                names.add(tok)
            continue
        if tok == "namespace":
            nxt = tokens[i + 1] if i + 1 < len(tokens) else ""
            pending = "anon" if nxt == "{" else "ns"
            continue
        if tok == "{":
            if pending == "ns" or pending == "anon":
                stack.append(pending)
            else:
                plain_enum = "enum" in statement and not ({"class", "struct"} & set(statement))
                if at_namespace_level and paren == 0:
                    declare(statement, inside_anon, names)
                    enum_static = bool(statement) and statement[0] == "static"
                stack.append("enum" if plain_enum and at_namespace_level else "other")
            pending = None
            statement = []
            continue
        if tok == "}":
            if stack:
                stack.pop()
            statement = []
            continue
        if not at_namespace_level:
            continue
        if tok == "(":
            paren += 1
        elif tok == ")":
            paren = max(0, paren - 1)
        if tok == ";" and paren == 0:
            declare(statement, inside_anon, names)
            statement = []
            continue
        statement.append(tok)
    return names


def declare(statement, inside_anon, names):
    """Adds the names a namespace-level declaration introduces when it is file-local."""
    if not statement:
        return
    if not inside_anon and statement[0] != "static":
        return
    if statement[0] == "using" and "=" not in statement:
        # 'using engine::Log;' brings a name in for the files after it: it clashes only with their own
        if is_name(statement[-1]):
            names.add("use:" + statement[-1])
        return
    if len(statement) > 3 and statement[0] == "using" and is_name(statement[1]) and statement[2] == "=":
        # A type alias may be declared again as the same type: 'using Names = std::vector<std::string>;' in two
        # files clashes only when the two are spelt differently (and if one spelling names two types, the
        # compiler says so).
        names.add("alias:%s=%s" % (statement[1], " ".join(statement[3:])))
        return
    depth = 0
    previous = ""
    last_is_name = True  # no '=', '(' or base list at the top: the last name is the one declared
    for j, tok in enumerate(statement):
        if tok in "(<[":
            if tok == "(" and depth == 0 and is_name(previous) and not (j == 1 and _macro.match(previous)):
                names.add(previous)  # a macro such as TEST_F(Suite, Case) opening the statement declares no name
            if tok == "[" and depth == 0 and is_name(previous):
                names.add(previous)  # an array: 'const char* kNames[] = {...}'
            if tok == "(" and depth == 0:
                last_is_name = False
            depth += 1
        elif tok in ")>]":
            depth = max(0, depth - 1)
        elif depth == 0 and tok in ("=", ",", ":"):
            if is_name(previous):
                names.add(previous)
            if tok != ",":
                last_is_name = False
        elif depth == 0 and is_name(tok) and previous in ("class", "struct", "enum", "union", "using"):
            names.add(tok)
        previous = tok if tok != "::" else "::"
    if last_is_name and is_name(previous) and statement[0] not in ("using",):
        names.add(previous)  # 'int count' / 'Foo instance' before the ';' or '{'


def is_name(tok):
    return bool(tok) and (tok[0].isalpha() or tok[0] == "_") and tok not in _keywords


def split(found):
    """The declared names, the names brought in by using-declarations, and the type aliases (name: spelling)."""
    names, uses, aliases = set(), set(), {}
    for name in found:
        if name.startswith("use:"):
            uses.add(name[4:])
        elif name.startswith("alias:"):
            alias, _, spelling = name[6:].partition("=")
            aliases[alias] = spelling
        else:
            names.add(name)
    return names, uses, aliases


def clash(group_names, group_uses, group_aliases, names, uses, aliases):
    """Whether a file's declarations clash with those of a group's files."""
    if group_names & (names | uses | set(aliases)) or group_uses & (names | set(aliases)):
        return True
    if set(group_aliases) & (names | uses):
        return True
    return any(group_aliases.get(alias, spelling) != spelling for alias, spelling in aliases.items())


def group(out, size, target, sources):
    groups = []  # [names declared, names brought in, aliases, files, what its last files leave open]
    last_files = []
    for source in sources:
        body, last = read(source)
        names, uses, aliases = split(local_names(body))
        if last:
            used = None if defines_macros(source) else namespaces_used(body)
            last_files.append((source, names | set(aliases), uses, set(_token.findall(body)), used))
            continue
        for candidate in groups:
            if len(candidate[3]) < size and not clash(candidate[0], candidate[1], candidate[2], names, uses, aliases):
                candidate[0] |= names
                candidate[1] |= uses
                candidate[2].update(aliases)
                candidate[3].append(source)
                break
        else:
            groups.append([names, uses, dict(aliases), [source], None])
    # A file whose macros or using-directive reach the files after it goes last, after files none of whose
    # names it could pick up or redefine. Files that only use namespaces may follow one another, each using
    # every namespace the ones before it use, so that none sees a name its own directives would not show it.
    for source, names, uses, tokens, used in last_files:
        for candidate in groups:
            closer = candidate[4]  # None while open, the namespaces used at its end, or True after macros
            follows = closer is None or (used is not None and closer is not True and used >= closer)
            declared = candidate[0] | set(candidate[2])
            clashes = declared & (names | uses | tokens) or candidate[1] & names
            if follows and len(candidate[3]) < size and not clashes:
                candidate[0] |= names
                candidate[1] |= uses
                candidate[3].append(source)
                candidate[4] = True if used is None else used
                break
    for index, (_, _, _, files, _) in enumerate(groups):
        if len(files) > 1:
            out.write("bq_unity_file(%s %d\n  %s)\n"
                      % (target, index, "\n  ".join("[==[%s]==]" % f for f in files)))


def main():
    output, size, listing = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    targets = {}
    with open(listing, encoding="utf-8") as f:
        for line in f:
            target, _, source = line.rstrip("\n").partition("\t")
            targets.setdefault(target, []).append(source)
    with open(output, "w") as out:
        for target, sources in targets.items():
            group(out, size, target, sources)


if __name__ == "__main__":
    main()
