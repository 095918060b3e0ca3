#!/usr/bin/env bash
# make bench: builds the release preset, makes the sample sections, times whole commands against
# their peers in the same run (hyperfine: several runs each, medians and the ratio), runs the
# Google Benchmark programs of build/release/bench and prints a summary table.
#
#   BENCH_RUNS      timed runs per command (default 10)
#   BENCH_SIZES     section sizes in positions (default "1000 10000 100000")
#   BENCH_KEEP=1    keeps the work folder (its path is printed)
#
# Results go to build/release/bench-results/ as well: summary.txt, the hyperfine CSV files and
# the Google Benchmark CSV output.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
runs=${BENCH_RUNS:-10}
sizes=${BENCH_SIZES:-"1000 10000 100000"}

command -v hyperfine >/dev/null || { echo "bench: hyperfine is missing (make setup)" >&2; exit 1; }

cmake --preset release >/dev/null
cmake --build --preset release
bin=$source_dir/build/release/bin
benchbin=$source_dir/build/release/bench
results=$source_dir/build/release/bench-results
rm -rf "$results"
mkdir -p "$results"

work=$(mktemp -d /tmp/dossier-bench.XXXXXX)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  if [ "${BENCH_KEEP:-0}" = 1 ]; then echo "bench: work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# A private user: no setting, suite home or running instance of the user's own is touched.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state
export XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export LC_ALL=C.UTF-8

summary=$results/summary.txt
row() { printf '%-44s %12s %12s %9s  %s\n' "$@" | tee -a "$summary"; }

# median in ms of the command'th line of a hyperfine CSV (1-based)
median_ms() { awk -F, -v n="$2" 'NR == n + 1 { printf "%.1f", $4 * 1000 }' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# Times `ours` against `peer`, both whole processes, and adds one row to the summary.
compare() {
  local label=$1 ours=$2 peer=$3 goal=$4 csv
  csv=$results/$(echo "$label" | tr -c 'A-Za-z0-9\n' '_').csv
  hyperfine -N --style basic --runs "$runs" --warmup 2 --export-csv "$csv" "$ours" "$peer" >>"$results/hyperfine.log" 2>&1
  local a b
  a=$(median_ms "$csv" 1)
  b=$(median_ms "$csv" 2)
  row "$label" "$a" "$b" "$(ratio "$a" "$b")" "$goal"
}

{
  echo "Dossier benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD 2>/dev/null || echo '?')"
  echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "median of $runs runs each (hyperfine, 2 warm-up runs), times in ms"
  echo
} | tee "$summary"
row "what" "dossier" "peer" "ratio" "goal"

# --- Opening a calculation section: `dossier-cli positions` against `ls -l` of the same folder.
for n in $sizes; do
  export VIREON_HOME=$work/suite-$n
  start=$(date +%s.%N)
  "$bin/dossier-cli" demo --projects 1 --positions "$n" >/dev/null
  made=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.0f", (e - s) * 1000 }')
  # the one calculation section of the sample: <group folder>/<project>/<section folder>
  folder=$(dirname "$(find "$VIREON_HOME" -name projekt.ini | head -n1)")
  project=$(basename "$(dirname "$folder")")
  group=$("$bin/dossier-cli" groups | awk -F'\t' -v d="$(dirname "$(dirname "$folder")")" '$2 == d { print $1 }')
  listed=$("$bin/dossier-cli" positions "$group" "$project" | wc -l)
  [ "$listed" -eq "$n" ] || { echo "bench: $listed positions listed, $n made" >&2; exit 1; }
  row "demo --positions $n (made once)" "$made" "-" "-" "fast enough to make the data"
  goal="-"
  [ "$n" = 100000 ] && goal="<= 2.00"
  compare "open a section of $n positions" \
    "$bin/dossier-cli positions $group $project" "ls -l $folder" "$goal"
  if [ -x /usr/bin/time ]; then
    rss=$( { /usr/bin/time -f %M "$bin/dossier-cli" positions "$group" "$project" >/dev/null; } 2>&1 | tail -n1)
    row "  peak memory of that command (MiB)" "$(awk -v k="$rss" 'BEGIN { printf "%.1f", k / 1024 }')" "-" "-" "(the window's figure: < 150)"
  fi
done

# --- Start-up to the first shown main window, against a minimal widgets program.
export VIREON_HOME=$work/suite-start
"$bin/dossier-cli" demo >/dev/null
platform=offscreen
if command -v Xvfb >/dev/null; then
  exec 3>"$work/display"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 >"$results/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  if [ -s "$work/display" ]; then
    export DISPLAY=:$(head -n1 "$work/display")
    platform=xcb
  fi
fi
export QT_QPA_PLATFORM=$platform DOSSIER_EXIT_AFTER_SHOW=1
compare "start to the first shown window ($platform)" "$bin/dossier" "$benchbin/peer_window" "<= 1.50"
unset DOSSIER_EXIT_AFTER_SHOW

# --- Packing and restoring a project archive: `dossier-cli pack` against `gcab -c -z` on the same
# files, `dossier-cli restore` against `cabextract` into an empty folder; on every core and on one.
archive_mb=${BENCH_ARCHIVE_MB:-300}   # MiB of data files (in 40 files)
archive_runs=${BENCH_ARCHIVE_RUNS:-5}
export VIREON_HOME=$work/suite-archive
"$bin/dossier-cli" demo --projects 1 --positions 200 >/dev/null
arc_project_dir=$(dirname "$(dirname "$(find "$VIREON_HOME" -name projekt.ini | head -n1)")")
arc_project=$(basename "$arc_project_dir")
arc_group=$("$bin/dossier-cli" groups | awk -F'\t' -v d="$(dirname "$arc_project_dir")" '$2 == d { print $1 }')
# Half text-like (compressible drawings and results), half noise (pictures, compressed models).
mkdir -p "$arc_project_dir/Daten"
per_file=$((archive_mb / 40))
for i in $(seq 1 20); do
  head -c "${per_file}M" < <(yes "Position $i Lastfall 1.35 G + 1.5 Q; Feld $i Moment $((i * 37)) kNm") >"$arc_project_dir/Daten/result$i.txt"
  head -c "${per_file}M" /dev/urandom >"$arc_project_dir/Daten/picture$i.bin"
done
(cd "$arc_project_dir" && find . -type f | sed 's|^\./||' | sort) >"$work/archive-files"
# What is packed, named in the unit it is counted in (head -c ...M counts MiB).
arc_size=$(du -sb "$arc_project_dir" | awk '{ printf "%.1f MiB", $1 / 1048576 }')
arc_files=$(tr '\n' ' ' <"$work/archive-files")
arc_out=$work/archive-out
mkdir -p "$arc_out"
"$bin/dossier-cli" pack "$arc_group" "$arc_project" "$arc_out/restore-source.dsp"
for cores in all one; do
  pin=""
  [ "$cores" = one ] && pin="taskset -c 0 "
  label_cores=$([ "$cores" = one ] && echo "1 core" || echo "$(nproc) cores")
  csv=$results/archive_pack_$cores.csv
  hyperfine --style basic --runs "$archive_runs" --warmup 1 --export-csv "$csv" \
    --prepare "rm -f $arc_out/ours.dsp $arc_out/gcab.cab" \
    "${pin}$bin/dossier-cli pack '$arc_group' $arc_project $arc_out/ours.dsp" \
    "cd $arc_project_dir && ${pin}gcab -c -z $arc_out/gcab.cab $arc_files" >>"$results/hyperfine.log" 2>&1
  a=$(median_ms "$csv" 1); b=$(median_ms "$csv" 2)
  row "pack ${arc_size} ($label_cores) vs gcab -c -z" "$a" "$b" "$(ratio "$a" "$b")" \
    "$([ "$cores" = one ] && echo '<= 1.00' || echo '<= 0.50')"
  # The check inside every pack (each entry read back and compared) against the whole pack.
  if [ "$cores" = all ]; then
    "$bin/dossier-cli" pack "$arc_group" "$arc_project" "$arc_out/verify.dsp"
    csv=$results/archive_verify.csv
    hyperfine -N --style basic --runs "$archive_runs" --warmup 1 --export-csv "$csv" \
      "$bin/dossier-cli verify $arc_out/verify.dsp" \
      "$bin/dossier-cli pack '$arc_group' $arc_project $arc_out/verify.dsp" >>"$results/hyperfine.log" 2>&1
    a=$(median_ms "$csv" 1); b=$(median_ms "$csv" 2)
    row "verify ${arc_size} vs its pack ($label_cores)" "$a" "$b" "$(ratio "$a" "$b")" "<= 0.50"
  fi
  csv=$results/archive_restore_$cores.csv
  hyperfine --style basic --runs "$archive_runs" --warmup 1 --export-csv "$csv" \
    --prepare "rm -rf $(dirname "$arc_project_dir")/RESTORED $arc_out/cabextract" \
    "${pin}$bin/dossier-cli restore $arc_out/restore-source.dsp '$arc_group' RESTORED" \
    "${pin}cabextract -q -d $arc_out/cabextract $arc_out/restore-source.dsp" >>"$results/hyperfine.log" 2>&1
  a=$(median_ms "$csv" 1); b=$(median_ms "$csv" 2)
  row "restore ${arc_size} ($label_cores) vs cabextract" "$a" "$b" "$(ratio "$a" "$b")" "<= 1.00"
done
rm -rf "$arc_out" "$arc_project_dir/Daten"
# --- end of the archive rows

# --- Memory of a section of 100,000 positions open in a window: the program started with the
# section folder on its command line (a fresh user, so no other window is brought back), its peak
# resident memory (VmHWM) read once it has stopped growing, then ended with SIGTERM, which closes
# the section window and writes its place to qvanwen.ini in the section folder: the proof that
# the window was open.
memory_of_section() {
  local n=$1 home=$work/mem-$1 folder pid hwm last=0 still=0
  mkdir -p "$home"/{home,config,data,state,cache,runtime}
  chmod 700 "$home/runtime"
  (
    export HOME=$home/home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_STATE_HOME=$home/state
    export XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/runtime VIREON_HOME=$home/suite
    "$bin/dossier-cli" demo --projects 1 --positions "$n" >/dev/null
    folder=$(dirname "$(find "$VIREON_HOME" -name projekt.ini | head -n1)")
    rm -f "$folder/qvanwen.ini"
    "$bin/dossier" "$folder" >"$results/memory-$n.log" 2>&1 &
    pid=$!
    for _ in $(seq 120); do
      sleep 0.25
      hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) || break
      if [ "$hwm" = "$last" ]; then still=$((still + 1)); else still=0; last=$hwm; fi
      [ "$still" -ge 8 ] && break
    done
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
    [ -f "$folder/qvanwen.ini" ] || last=-1
    echo "$last"
  )
}
for n in 1000 100000; do
  kb=$(memory_of_section "$n")
  if [ "$kb" -lt 0 ]; then
    row "peak memory, section of $n open (MiB)" "no window" "-" "-" "the section window did not open"
  else
    goal="-"
    [ "$n" = 100000 ] && goal="< 150"
    row "peak memory, section of $n open (MiB)" "$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')" "-" "-" "$goal"
  fi
done

# --- The peer of expanding a group of 10,000 projects in the project tree (bench_projecttree,
# in-process): `ls` of a folder shaped like the benchmark's, as a whole process.
tree=$work/tree-group
mkdir -p "$tree"
for i in $(seq -w 0 9999); do
  mkdir -p "$tree/Projekt$i/Statik"
  printf '[Projekt]\nTitel=Projekt Nummer %s\nBereiche=0x1\n' "$i" >"$tree/Projekt$i/qv_proj.ini"
done
hyperfine -N --style basic --runs "$runs" --warmup 2 --export-csv "$results/ls_tree.csv" "ls $tree" >>"$results/hyperfine.log" 2>&1
ls_tree_ms=$(median_ms "$results/ls_tree.csv" 1)

# --- Registered groups: a command against a qv.ini of 8,000 and 100,000 groups, against reading
# that file once (`wc -l`). The cost must grow with the number of groups, not with its square.
for n in 8000 100000; do
  home=$work/groups-$n
  mkdir -p "$home/Gruppen/G$n/P1" "$home/dossier"
  printf '[Projekt]\nTitel=T\n' >"$home/Gruppen/G$n/P1/qv_proj.ini"
  awk -v n="$n" -v d="$home/Gruppen" 'BEGIN { print "[Gruppen]"; for (i = 1; i <= n; i++) print "G" i "=" d "/G" i }' >"$home/qv.ini"
  compare "dossier-cli projects, $n groups in qv.ini vs wc -l" "$bin/dossier-cli --home $home projects G$n" \
    "wc -l $home/qv.ini" "linear"
done

# --- The lock view of a group of 1,000 projects (five sections each, a calculation section of 20
# positions with their companion files; a lock left on every 10th project's FEM section, a held
# position in every 50th) against `find GROUP -name '#lock.qvs'`, which sees only the lock files.
lockgroup=$work/lock-group
mkdir -p "$lockgroup"
printf '[GruppeInfo]\nName=Sperren\n' >"$lockgroup/qvgruppe.ini"
lock_head='[Projekt]\nFormat=1\nAnzahl=20\n[Positionen]\n'
lock_rest=''
for j in $(seq 2 20); do lock_rest+="$j=A$j\tA$j.vt8\tv8\t0\t0\t\t\t\tTräger $j\n"; done
lock_free=$lock_head'1=A1\tA1.vt8\tv8\t0\t0\t\t\t\tTräger 1\n'$lock_rest
lock_held=$lock_head'1=A1\tA1.vt8\tv8\t0\t1\tivanova\tivanova@statik-02:4711;boot=b;start=1;since=2024-01-01T10:00:00Z\t\tTräger 1\n'$lock_rest
for i in $(seq -w 1 1000); do
  d=$lockgroup/P$i
  mkdir -p "$d/Statik" "$d/FEM" "$d/Dokumente" "$d/Sektora" "$d/Zeichnungen"
  printf '[Projekt]\nTitel=Projekt %s\nBereiche=0x425\n' "$i" >"$d/qv_proj.ini"
  if (( 10#$i % 50 == 0 )); then printf "$lock_held" >"$d/Statik/projekt.ini"; else printf "$lock_free" >"$d/Statik/projekt.ini"; fi
  : >"$d/Statik/projekt.ini.lck"
  for j in $(seq 1 20); do : >"$d/Statik/A$j.vt8"; : >"$d/Statik/A$j.vb0"; done
  for f in Modell.fem Modell.res LF1.txt; do : >"$d/FEM/$f"; done
  : >"$d/Dokumente/Bericht.docx"; : >"$d/Sektora/Profil.sek"
  if (( 10#$i % 10 == 0 )); then
    printf '[Lock]\nUser=petrov\nHost=cad-07\nPid=812\nBoot=x\nStart=1\nSince=2024-01-01T10:00:00Z\n' >"$d/FEM/#lock.qvs"
  fi
done
listed=$("$bin/dossier-cli" locks "$lockgroup" | wc -l)
[ "$listed" -eq 120 ] || { echo "bench: the lock view listed $listed locks, 120 were made" >&2; exit 1; }
compare "lock view of a group of 1,000 projects vs find" "$bin/dossier-cli locks $lockgroup" \
  "find $lockgroup -name '#lock.qvs'" "<= 2.00"
rm -rf "$lockgroup"

# --- In-process figures.
echo | tee -a "$summary"
echo "in-process (Google Benchmark, median of 5 repetitions)" | tee -a "$summary"
for program in "$benchbin"/bench_*; do
  [ -f "$program" ] && [ -x "$program" ] || continue   # not the *_autogen folders
  name=$(basename "$program")
  if ! "$program" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv >"$results/$name.csv" 2>"$results/$name.log"; then
    echo "  $name failed (see $results/$name.log)" | tee -a "$summary"
  fi
  awk -F, '/_median"?,/ { gsub(/"/, "", $1); sub(/_median$/, "", $1); printf "  %-52s %12.3f %s\n", $1, $3, $5 }' \
    "$results/$name.csv" | tee -a "$summary"
done
# The notification's figures are counters (medians of interleaved rounds): print them by name.
awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); col[i] = $i }; next }
  /_median"?,/ { gsub(/"/, "", $1); sub(/\/iterations.*/, "", $1); line = ""
    for (i = 11; i <= NF; i++) if ($i != "") line = line sprintf(" %s=%.2f", col[i], $i)
    printf "  %-30s%s\n", $1, line }' "$results/bench_notification.csv" 2>/dev/null | tee -a "$summary"
tree_ms=$(awk -F, '/OpenGroupOfProjects\/10000(\/real_time)?_median/ { printf "%.1f", $3 }' "$results/bench_projecttree.csv" 2>/dev/null)
echo | tee -a "$summary"
row "expand a group of 10,000 projects vs ls" "${tree_ms:--}" "$ls_tree_ms" "$(ratio "${tree_ms:-0}" "$ls_tree_ms")" "<= 3.00"
echo
echo "bench: results in $results"
