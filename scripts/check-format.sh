#!/usr/bin/env bash
# Fails, naming the files, when a C++ file of src, tests, bench or fuzz differs from the layout
# .clang-format gives it. `clang-format -i FILE` fixes one.
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}
folders=(src tests bench fuzz)

# Tracked files and new ones not yet added, but nothing the .gitignore leaves out (build folders).
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- "${folders[@]}" |
    grep -E '\.(cpp|h)$' | while read -r f; do [[ -f $f ]] && echo "$f"; done)
else
  mapfile -t files < <(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
fi

# One clang-format for all of them; it names each file it would change in its messages.
report=$(printf '%s\0' "${files[@]}" | xargs -0 "$clang_format" --dry-run -Werror 2>&1) || true
mapfile -t differing < <(grep -oE '^[^:]+:[0-9]+:[0-9]+: (error|warning)' <<<"$report" |
  cut -d: -f1 | sort -u)
if [[ -n $report && ${#differing[@]} -eq 0 ]]; then
  echo "$report" >&2
  exit 1
fi

if ((${#differing[@]} > 0)); then
  echo "These files differ from .clang-format ($("$clang_format" --version)):" >&2
  printf '  %s\n' "${differing[@]}" >&2
  echo "clang-format -i FILE... lays them out as it wants." >&2
  exit 1
fi
echo "All ${#files[@]} C++ files follow .clang-format."
