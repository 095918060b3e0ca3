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

  # The contents report of that section to PDF, against pdftotext reading the same PDF back.
  if command -v pdftotext >/dev/null; then
    "$bin/dossier-cli" print contents "$group" "$project" --pdf "$work/contents-$n.pdf" --first-page 1 >/dev/null
    goal="-"
    [ "$n" = 100000 ] && goal="<= 1.00"
    compare "contents report of $n positions to PDF" \
      "$bin/dossier-cli print contents $group $project --pdf $work/again-$n.pdf --first-page 1" \
      "pdftotext $work/contents-$n.pdf /dev/null" "$goal"
    if [ -x /usr/bin/time ]; then
      rss=$( { /usr/bin/time -f %M "$bin/dossier-cli" print contents "$group" "$project" --pdf "$work/again-$n.pdf" >/dev/null; } 2>&1 | tail -n1)
      row "  peak memory of that report (MB)" "$(awk -v k="$rss" 'BEGIN { printf "%.1f", k / 1024 }')" "-" "-" "< 150"
    fi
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

# --- Converting old data into a new project's section: `dossier-cli convert` of a folder of
# 2,000 documents (16 KiB each) against `cp -a` of the same folder followed by `sync -f` (the
# conversion syncs every file it writes, so the peer's copy is made as durable).
convert_files=${BENCH_CONVERT_FILES:-2000}
convert_src=$work/convert-old
mkdir -p "$convert_src"
for i in $(seq 1 "$convert_files"); do head -c 16384 /dev/urandom >"$convert_src/doc$i.doc"; done
convert_group=$(dirname "$arc_project_dir")
csv=$results/convert.csv
hyperfine -N --style basic --runs "$archive_runs" --warmup 1 --export-csv "$csv" \
  --prepare "rm -rf $convert_group/CONVERTED $work/convert-copy" \
  "$bin/dossier-cli convert $convert_src --to 32 --group $convert_group --project CONVERTED" \
  "sh -c 'cp -a $convert_src $work/convert-copy && sync -f $work/convert-copy'" >>"$results/hyperfine.log" 2>&1
a=$(median_ms "$csv" 1); b=$(median_ms "$csv" 2)
row "convert $convert_files files vs cp -a + sync" "$a" "$b" "$(ratio "$a" "$b")" "<= 3.00"
rm -rf "$convert_src" "$work/convert-copy" "$convert_group/CONVERTED"

# --- Memory of a section of 100,000 positions open in a window: the program started with the
# section folder on its command line (a fresh user, so no other window is brought back), its peak
# resident memory (VmHWM) read once it has stopped growing, then ended with SIGTERM, which closes
# the section window and writes its place to qvanwen.ini in the section folder: the proof that
# the window was open.
# The program with FOLDER open: its peak memory in KiB once it has stayed the same for 2 s, or -1
# when the window did not open; its output goes to LOG.
window_peak_kib() {
  local folder=$1 log=$2 pid hwm last=0 still=0
  rm -f "$folder/qvanwen.ini"
  "$bin/dossier" "$folder" >"$log" 2>&1 &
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
}
memory_of_section() {
  local n=$1 home=$work/mem-$1 folder
  mkdir -p "$home"/{home,config,data,state,cache,runtime}
  chmod 700 "$home/runtime"
  (
    export HOME=$home/home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_STATE_HOME=$home/state
    export XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/runtime VIREON_HOME=$home/suite
    "$bin/dossier-cli" demo --projects 1 --positions "$n" >/dev/null
    folder=$(dirname "$(find "$VIREON_HOME" -name projekt.ini | head -n1)")
    window_peak_kib "$folder" "$results/memory-$n.log"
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

# --- A Sektora section of 1,000 profiles with 4000 x 3000 JPEG previews open in a window (the
# first profile focused, its preview decoded at the pane's size): the program's peak memory, read
# as for the calculation section above. The list's time against `ls -l` is bench_sektora's.
sektora_memory() {
  local home=$work/mem-sektora folder
  mkdir -p "$home"/{home,config,data,state,cache,runtime}
  chmod 700 "$home/runtime"
  (
    export HOME=$home/home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_STATE_HOME=$home/state
    export XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/runtime VIREON_HOME=$home/suite
    "$bin/dossier-cli" demo --projects 1 >/dev/null
    folder=$(find "$VIREON_HOME" -type d -name Sektora | head -n1)
    "$benchbin/bench_sektora" --make-section "$folder" 1000 || { echo -2; exit 0; }
    window_peak_kib "$folder" "$results/memory-sektora.log"
  )
}
kb=$(sektora_memory)
if [ "$kb" -lt 0 ]; then
  row "peak memory, Sektora section of 1000 open (MB)" "no window" "-" "-" "the section window did not open"
else
  row "peak memory, Sektora section of 1000 open (MB)" "$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')" "-" "-" "< 200"
fi
rm -rf "$work/mem-sektora"
# --- The documents section: 10,000 documents (.doc, .docx, .odt mixed) listed with every title
# and author read (`dossier-cli documents`, warm cache) against `ls -l` of the same folder.
export VIREON_HOME=$work/suite-docs
"$bin/dossier-cli" demo --projects 1 >/dev/null
docs_folder=$(find "$VIREON_HOME" -type d -name Dokumente | head -n1)
docs_project=$(basename "$(dirname "$docs_folder")")
docs_group=$("$bin/dossier-cli" groups | awk -F'\t' -v d="$(dirname "$(dirname "$docs_folder")")" '$2 == d { print $1 }')
docs_docx=$(find "$docs_folder" -name '*.docx' | head -n1)
docs_odt=$(find "$docs_folder" -name '*.odt' | head -n1)
docs_doc=$source_dir/fuzz/corpus/summary_reader/seed00   # an OLE2 file with its summary
rm -f "$docs_folder"/*
seq 1 3334 | xargs -P "$(nproc)" -I{} sh -c 'cp "$1" "$4/Dokument{}.doc"; cp "$2" "$4/Dokument{}.docx"; cp "$3" "$4/Dokument{}.odt"' \
  sh "$docs_doc" "$docs_docx" "$docs_odt" "$docs_folder"
listed=$("$bin/dossier-cli" documents "$docs_group" "$docs_project" | awk -F'\t' '$2 != ""' | wc -l)
[ "$listed" -ge 10000 ] || { echo "bench: $listed documents with a title, 10002 made" >&2; exit 1; }
compare "documents of 10000 files, titles read" \
  "$bin/dossier-cli documents $docs_group $docs_project" "ls -l $docs_folder" "<= 6.00"
rm -rf "$VIREON_HOME"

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

# --- The FEM section: listing 10,000 models (`dossier-cli fem-models`) against `ls -l` of the
# folder, and copying a model with 200 MB of results (`dossier-cli fem-copy`) against `cp -r`.
export VIREON_HOME=$work/suite-fem
"$bin/dossier-cli" demo --projects 2 >/dev/null
fem_folder=$(dirname "$(find "$VIREON_HOME" -name PLATTE.ds | head -n1)")
fem_project=$(basename "$(dirname "$fem_folder")")
fem_group=$("$bin/dossier-cli" groups | awk -F'\t' -v d="$(dirname "$(dirname "$fem_folder")")" '$2 == d { print $1 }')
for i in $(seq -w 0 9999); do
  printf '[Menu]\nStatus=Eingabe\nStatusText=Ввод\nStatusOhneErgebnisse=Neu\n[Modell]\nTitel=Modell %s\nKnoten=%d\nElemente=%d\n' \
    "$i" "$((10#$i * 3))" "$((10#$i * 2))" >"$fem_folder/M$i.ds"
  printf 'input %s\n' "$i" >"$fem_folder/M$i.inp"
done
listed=$("$bin/dossier-cli" fem-models "$fem_group" "$fem_project" | wc -l)
[ "$listed" -ge 10000 ] || { echo "bench: $listed FEM models listed, 10000 made" >&2; exit 1; }
compare "list a FEM section of 10,000 models vs ls -l" "$bin/dossier-cli fem-models $fem_group $fem_project" \
  "ls -l $fem_folder" "<= 2.00"
rm -f "$fem_folder"/M*.ds "$fem_folder"/M*.inp
mkdir -p "$fem_folder/BIG.erg" "$fem_folder/BIG.unt"
cp "$fem_folder/PLATTE.ds" "$fem_folder/BIG.ds"
for i in $(seq 1 20); do head -c 10M /dev/urandom >"$fem_folder/BIG.erg/result$i.bin"; done
head -c 1M /dev/urandom >"$fem_folder/BIG.inp"
fem_target=$(dirname "$(find "$VIREON_HOME" -name PLATTE.ds | grep -v "^$fem_folder/" | head -n1)")
fem_target_project=$(basename "$(dirname "$fem_target")")
fem_target_group=$("$bin/dossier-cli" groups | awk -F'\t' -v d="$(dirname "$(dirname "$fem_target")")" '$2 == d { print $1 }')
mkdir -p "$work/cp-target"
csv=$results/fem_copy.csv
hyperfine -N --style basic --runs "$runs" --warmup 1 --export-csv "$csv" \
  --prepare "rm -rf $fem_target/BIG.ds $fem_target/BIG.inp $fem_target/BIG.erg $fem_target/BIG.unt $work/cp-target/BIG" \
  "$bin/dossier-cli fem-copy $fem_group $fem_project BIG $fem_target_group $fem_target_project" \
  "cp -r $fem_folder/BIG.ds $fem_folder/BIG.inp $fem_folder/BIG.erg $fem_folder/BIG.unt $work/cp-target" \
  >>"$results/hyperfine.log" 2>&1
a=$(median_ms "$csv" 1); b=$(median_ms "$csv" 2)
# The goal is a speed: cp's time over ours.
row "copy a FEM model with 200 MB of results vs cp -r" "$a" "$b" "$(ratio "$b" "$a") x" ">= 0.80 (speed)"
rm -rf "$fem_folder"/BIG.* "$fem_target"/BIG.* "$work/cp-target"
# --- end of the FEM rows
# --- The search across projects: 1,000 projects with 100 positions each (100,000 position files)
# in two groups. A first search (no index: it is built) and a repeated one (nothing changed)
# against `grep -r` of the word over the same group folders.
export VIREON_HOME=$work/suite-search
"$bin/dossier-cli" demo --projects 1000 --positions 100 >/dev/null
search_groups=$("$bin/dossier-cli" groups | cut -f2 | tr '\n' ' ')
search_hits=$("$bin/dossier-cli" search Колонна | wc -l)
[ "$search_hits" -gt 0 ] || { echo "bench: the search found nothing" >&2; exit 1; }
csv=$results/search_first.csv
hyperfine -N --style basic --runs "$runs" --warmup 1 --export-csv "$csv" \
  --prepare "rm -rf $XDG_CACHE_HOME/dossier/search" \
  "$bin/dossier-cli search Колонна" "grep -r Колонна $search_groups" >>"$results/hyperfine.log" 2>&1
a=$(median_ms "$csv" 1); b=$(median_ms "$csv" 2)
row "first search, 100,000 positions vs grep -r" "$a" "$b" "$(ratio "$a" "$b")" "<= 3.00"
"$bin/dossier-cli" search Колонна >/dev/null
compare "repeated search ($search_hits hits) vs grep -r" "$bin/dossier-cli search Колонна" \
  "grep -r Колонна $search_groups" "< 50 ms"
compare "repeated search (one project) vs grep -r" "$bin/dossier-cli search P2024-042" \
  "grep -r P2024-042 $search_groups" "< 50 ms"
rm -rf "$VIREON_HOME" "$XDG_CACHE_HOME/dossier/search"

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
sektora_ms=$(awk -F, '/OpenSektoraSection(\/real_time)?_median/ { printf "%.2f", $3 }' "$results/bench_sektora.csv" 2>/dev/null)
lsl_ms=$(awk -F, '/ListFolderLikeLsL(\/real_time)?_median/ { printf "%.2f", $3 }' "$results/bench_sektora.csv" 2>/dev/null)
echo | tee -a "$summary"
row "expand a group of 10,000 projects vs ls" "${tree_ms:--}" "$ls_tree_ms" "$(ratio "${tree_ms:-0}" "$ls_tree_ms")" "<= 3.00"
row "open a Sektora section of 1000 vs ls -l (in process)" "${sektora_ms:--}" "${lsl_ms:--}" "$(ratio "${sektora_ms:-0}" "${lsl_ms:-0}")" "<= 2.00"
echo
echo "bench: results in $results"
