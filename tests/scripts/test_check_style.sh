#!/bin/sh
# The style check's folder rule on small trees made for it: every source
# folder under tessera/, extensions/ and Classes/ is one that the layout in
# CONTRIBUTING.md lists, and a listed folder below those three covers its
# subfolders.
#     test_check_style.sh <path of scripts/check-style>
set -u
check=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_root=$(cd "$(dirname "$check")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# make_tree FOLDER...: the check, the formatter's style, a layout, and an
# empty header in each folder.
make_tree() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/scripts"
    cp "$check" "$work/tree/scripts/check-style"
    cp "$source_root/.clang-format" "$work/tree/"
    cat >"$work/tree/CONTRIBUTING.md" <<'LAYOUT'
# Contributing

## Layout

- `tessera/core/`, `tessera/math/GL/`: the engine.
- `extensions/gui/`, `extensions/Studio/`: widgets, studio components.
- `Classes/`: the game; `Classes/Common/`: its platform services.
- `tests/`: mirrors the sources.

## Naming

- `tessera/naming/` is named here, outside the layout.
LAYOUT
    for folder in "$@"; do
        mkdir -p "$work/tree/$folder"
        : >"$work/tree/$folder/a.h"
    done
}

# expect NAME STATUS NAMED FOLDER...: the check on a tree of those folders
# exits with STATUS and names the folders NAMED (space-separated) as unlisted.
expect() {
    name=$1 status=$2 named=$3
    shift 3
    make_tree "$@"
    output=$(sh "$work/tree/scripts/check-style" 2>&1)
    got=$?
    listed=$(printf '%s\n' "$output" | sed -n '/folders that the layout/,$p' | grep '^  ' | sed 's/^ *//' | tr '\n' ' ' | sed 's/ $//')
    if [ "$got" -ne "$status" ] || [ "$listed" != "$named" ]; then
        echo "FAIL $name: status $got (expected $status), named '$listed' (expected '$named')"
        printf '%s\n' "$output" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

expect "listed folders" 0 "" tessera/core tessera/math/GL extensions/gui Classes Classes/Common
expect "a new subfolder of a listed folder" 0 "" extensions/Studio/Armature tessera/core/internal
expect "a folder the layout does not list" 1 "tessera/widgets" tessera/core tessera/widgets
expect "named outside the layout only" 1 "tessera/naming" tessera/naming
expect "an extension not listed" 1 "extensions/network" extensions/gui extensions/network
expect "a top folder does not cover its subfolders" 1 "Classes/Other" Classes Classes/Other
expect "every unlisted folder" 1 "Classes/Other extensions/network" Classes/Other extensions/network tessera/core

[ "$failures" -eq 0 ]
