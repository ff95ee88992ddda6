#!/usr/bin/env bash
# Builds BQJson with clang's UBSan, as the fuzzing build does, and reads and writes JSON with it. Debian's
# RapidJSON offsets a null pointer on its first push, which stops such a build unless BQJson keeps that check
# off the library's functions; an attribute that meets a definition already seen is ignored, hence the error.
# Arguments: CLANGXX SOURCE_DIR ENGINE_FOUNDATION_LIBRARY OUTPUT_DIR
set -euo pipefail
clangxx="$1" root="$2" foundation="$3" out="$4"
mkdir -p "$out"
"$clangxx" -std=c++17 -g -O1 -fsanitize=undefined -fno-sanitize-recover=all -Werror=ignored-attributes \
  -I"$root" "$root/game/app/BQJson.cpp" "$root/tests/game/app/BQJsonUnderClangUBSan.cpp" "$foundation" \
  -o "$out/bqjson_clang_ubsan"
"$out/bqjson_clang_ubsan"
