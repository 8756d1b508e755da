#!/bin/bash
# Every GEDCOM file given through the program's roads, with a sanitizer build's famtool:
# import, check, dump, export and import again (counts and dumps compared), then every view kind
# `famtool render --list` names as PDF and as text, the trees and charts also at 10 generations.
# Each render runs under `timeout 120`; results.tsv gets one line a render:
#   sample, kind, format, generations, exit status, seconds, PDF pages, lines naming one of the
#   sample's twenty commonest surnames, "SAN" for a sanitizer report, texts that stand where a
#   text should ("(null)", "%s", "???"), the numbered error.
# usage: tools/sweep_samples.sh BUILD OUT GEDCOM...   (BUILD: build/asan-clang; JOBS=4 renders
# at a time; GENVORA_HOME and XDG_RUNTIME_DIR should name folders of the run's own)
set -u
if [ $# -lt 3 ]; then
  echo "usage: $0 BUILD OUT GEDCOM..." >&2
  exit 2
fi
BUILD=$1 OUT=$2
shift 2
export FT=$BUILD/tools/famtool/famtool OUT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}
mkdir -p "$OUT/r"

sanitizer() { grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:" "$@" && echo SAN; }
counts() { grep -E '^(individuals|families|sources|notes) ' "$1" | tr '\n' ' '; }
export -f sanitizer

render() {  # sample kind format [--generations G]
  local name=$1 kind=$2 format=$3
  shift 3
  local base="$OUT/r/$name.$kind.$format${2:+.g$2}" ext=$format
  [ "$format" = text ] && ext=txt
  rm -f "$base".*
  local start=$(date +%s.%N)
  timeout 120 "$FT" render "$OUT/$name.gvx" "$base.$ext" --view "$kind" --format "$format" "$@" \
    >"$base.out" 2>"$base.err"
  local status=$? pages=- names=- odd=-
  local seconds=$(echo "$(date +%s.%N) - $start" | bc)
  if [ -f "$base.$ext" ]; then
    local text=$base.$ext
    if [ "$format" = pdf ]; then
      pages=$(pdfinfo "$text" 2>/dev/null | awk '/^Pages:/ {print $2}')
      # Raw order keeps the letters of a turned text (the fans) together.
      pdftotext -raw "$text" "$base.pdftext" && text=$base.pdftext
    fi
    names=$(grep -ciFf "$OUT/$name.surnames" "$text")
    odd=$(grep -oE '\(null\)|%[sdlu]|\?\?\?' "$text" | sort -u | tr '\n' ' ')
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%.1f\t%s\t%s\t%s\t%s\t%s\n' "$name" "$kind" "$format" "${2:-}" \
    "$status" "$seconds" "$pages" "$names" "$(sanitizer "$base.err")" "$odd" \
    "$(grep -o '(error [0-9]*)' "$base.err" | head -1)"
}
export -f render

for ged in "$@"; do
  name=$(basename "$ged")
  name=${name%.*}
  f=$OUT/$name
  rm -f "$f.gvx" "$f.again.gvx" "$f.ged"
  "$FT" import "$ged" "$f.gvx" >"$f.import" 2>"$f.import.err"
  echo "$name: import $? $(sanitizer "$f.import.err") $(counts "$f.import")"
  [ -f "$f.gvx" ] || continue
  "$FT" check "$f.gvx" >"$f.check" 2>"$f.check.err"
  echo "$name: check $? $(sanitizer "$f.check.err") $(head -3 "$f.check" | tr '\n' '|')"
  "$FT" dump "$f.gvx" --all >"$f.dump" 2>"$f.dump.err"
  echo "$name: dump $? $(sanitizer "$f.dump.err") $(wc -l <"$f.dump") lines"
  awk -F'\t' '$1 == "I" && match($3, /\/[^\/]+\//) {print substr($3, RSTART + 1, RLENGTH - 2)}' \
    "$f.dump" | sort | uniq -c | sort -rn | awk 'length($2) > 3 {print $2}' | head -20 \
    >"$f.surnames"
  "$FT" export "$f.gvx" "$f.ged" >"$f.export" 2>"$f.export.err"
  echo "$name: export $? $(sanitizer "$f.export.err")"
  "$FT" import "$f.ged" "$f.again.gvx" >"$f.again" 2>"$f.again.err"
  "$FT" dump "$f.again.gvx" --all >"$f.again.dump" 2>/dev/null
  echo "$name: import of the export $? $(sanitizer "$f.again.err") $(counts "$f.again")" \
    "(dump lines differing: $(diff "$f.dump" "$f.again.dump" | grep -c '^[<>]'))"
done

kinds=$("$FT" render --list | cut -f2 | sort -un)
generations=" 3 4 5 41 42 43 47 48 49 51 54 55 61 "
for ged in "$@"; do
  name=$(basename "$ged")
  name=${name%.*}
  [ -f "$OUT/$name.gvx" ] || continue
  for kind in $kinds; do
    echo "$name $kind pdf"
    echo "$name $kind text"
    case "$generations" in *" $kind "*) echo "$name $kind pdf --generations 10" ;; esac
  done
done >"$OUT/renders"
xargs -P "${JOBS:-4}" -L 1 bash -c 'render "$@"' _ <"$OUT/renders" | sort >"$OUT/results.tsv"
echo "renders: $(wc -l <"$OUT/results.tsv") in $OUT/results.tsv"
