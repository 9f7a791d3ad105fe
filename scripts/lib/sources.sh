# Sourced by scripts/tidy and scripts/clazy: which sources a check reads.
#
# check_sources BUILD CHECKED [--all] prints, one a line and relative to the root, the sources in
# BUILD's compile database that a check must read for the changes since the commit named in the
# file CHECKED: each changed source, and each source whose last compile in BUILD read a changed
# header, through any depth of includes. The compiler's own dependency lists (Ninja's log) say
# which headers a source read, so includes under #if and macros count as the build counts them.
# A stale BUILD still names every includer: a source that newly includes a header either changed
# itself or includes a header that changed. With --all it prints every source.

check_sources() {
    local build=$1 checked=$2 all=${3:-} root base headers deps candidates
    root=$(pwd)
    if [ ! -f "$build/compile_commands.json" ] || [ ! -f "$build/.ninja_deps" ]; then
        echo "no compile commands or Ninja dependency log in $build; build that tree (Ninja) first" >&2
        return 1
    fi
    if [ "$all" = --all ]; then
        candidates=$(git ls-files '*.cpp')
    else
        base=$(cat "$checked")
        if ! git rev-parse -q --verify "$base^{commit}" >/dev/null; then
            echo "$checked names no commit of this repository" >&2
            return 1
        fi
        candidates=$(git diff --name-only "$base" HEAD -- '*.cpp') || return 1
        headers=$(git diff --name-only "$base" HEAD -- '*.h') || return 1
        if [ -n "$headers" ]; then
            deps=$(ninja -C "$build" -t deps) || return 1
            candidates+=$'\n'$(printf '%s\n' "$deps" | includers "$root" "$(cd "$build" && pwd)" "$headers")
        fi
    fi
    # Only tracked sources that this tree compiles (not its generated ones).
    printf '%s\n' "$candidates" | LC_ALL=C sort -u | comm -12 - <(git ls-files '*.cpp' | LC_ALL=C sort) |
        while read -r f; do
            if [ -f "$f" ] && grep -qF "\"file\": \"$root/$f\"" "$build/compile_commands.json"; then
                echo "$f"
            fi
        done
}

# Reads `ninja -t deps` and prints the source (a block's first line) of each compile that read one
# of the headers (newline-separated, relative to ROOT), relative to ROOT.
includers() {
    awk -v root="$1/" -v build="$2/" -v headers="$3" '
        function norm(p,    n, i, k, part, out) {
            if (substr(p, 1, 1) != "/") p = build p
            n = split(p, part, "/")
            k = 0
            for (i = 1; i <= n; i++) {
                if (part[i] == "" || part[i] == ".") continue
                if (part[i] == "..") { if (k > 0) k--; continue }
                out[++k] = part[i]
            }
            p = ""
            for (i = 1; i <= k; i++) p = p "/" out[i]
            return p
        }
        function rel(p) { return index(p, root) == 1 ? substr(p, length(root) + 1) : "" }
        BEGIN { n = split(headers, h, "\n"); for (i = 1; i <= n; i++) wanted[h[i]] = 1 }
        /^[^ \t]/ { source = ""; next }
        /^[ \t]+/ {
            sub(/^[ \t]+/, "")
            p = rel(norm($0))
            if (source == "") { source = p; if (source == "") source = "-"; next }
            if (source != "-" && (p in wanted)) print source
        }
    '
}
