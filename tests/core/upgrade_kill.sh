#!/usr/bin/env bash
# The structure upgrade killed at random moments: a database of the previous
# structure with LINES order lines is upgraded by a process that kills itself
# (SIGKILL: no cleanup, no detach) after a random time within what a whole
# upgrade takes; the next run must finish the upgrade, and every table's rows
# must then equal those of an upgrade that nothing interrupted. The engine's
# own check (gfix -v -full) runs on every killed database before its rerun,
# and isql-fb counts the relation ids that a kill during a table's creation
# left pages or a record format under (the rerun clears them first).
#
#   tests/core/upgrade_kill.sh [BUILD_DIR] [KILLS] [LINES] [FROM_MS TO_MS]
#
# Defaults: build, 25 kills, 100000 lines, kills anywhere in the upgrade.
# FROM_MS TO_MS aim the kills at a moment of it: one step's commit takes a
# few tens of milliseconds, and where it falls moves with the machine's
# load (kill at a few times in turn and look at what each left to find it).
# Prints one line per kill and the figures at the end; exit status 1 when
# any rerun failed or any digest differed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
kills=${2:-25}
lines=${3:-100000}
from=${4:-}
to=${5:-}
helper="$build/tests/core/core_upgrade_helper"
master="$build/sql/basa.sql"
[ -x "$helper" ] || { echo "build core_upgrade_helper first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The helpers' own temporary folders, which a killed one cannot remove.
export TMPDIR="$work/tmp"
mkdir "$TMPDIR"
# The embedded engine's lock folder, the user's own.
export FIREBIRD_LOCK="$work/lock"
mkdir -m 700 "$FIREBIRD_LOCK"

now_ms() { date +%s%3N; }

"$helper" prepare "$work/base.fdb" "$root/tests/fixtures/basa_previous.sql" "$lines"
cp "$work/base.fdb" "$work/whole.fdb"
start=$(now_ms)
"$helper" upgrade "$work/whole.fdb" "$master"
whole_ms=$(( $(now_ms) - start ))
"$helper" digest "$work/whole.fdb" > "$work/whole.txt"
echo "uninterrupted upgrade: ${whole_ms} ms, $(wc -l < "$work/whole.txt") tables"

# Relation ids at or above the next one with pages or a format but no relation.
left_ids() {
  isql-fb -q -user SYSDBA "$1" <<'SQL' | tr -dc '0-9'
set heading off;
select count(distinct l.id) from (select rdb$relation_id id from rdb$pages
  union all select rdb$relation_id from rdb$formats) l, rdb$database d
  where l.id >= d.rdb$relation_id
    and not exists (select 1 from rdb$relations r where r.rdb$relation_id = l.id);
SQL
}

landed=0 finished=0 equal=0 page_errors=0 left_kills=0
for i in $(seq 1 "$kills"); do
  cp "$work/base.fdb" "$work/killed.fdb"
  if [ -n "$from" ]; then
    after=$(( from + RANDOM * (to - from) / 32768 ))
  else
    after=$(( RANDOM * whole_ms / 32768 ))
  fi
  set +e
  "$helper" upgrade "$work/killed.fdb" "$master" "$after" 2> "$work/first.err"
  first=$?
  set -e
  killed=no
  if [ "$first" -eq 137 ]; then
    killed=yes
    landed=$((landed + 1))
  fi
  check=$(gfix -v -full "$work/killed.fdb" -user SYSDBA 2>&1 || true)
  checked=clean
  if [ -n "$check" ]; then
    checked="gfix: $(echo "$check" | tr '\n' ' ' | cut -c1-120)"
    page_errors=$((page_errors + 1))
  fi
  left=$(left_ids "$work/killed.fdb")
  [ "${left:-0}" -gt 0 ] && left_kills=$((left_kills + 1))
  rerun=failed digest=differs
  if "$helper" upgrade "$work/killed.fdb" "$master" 2> "$work/rerun.err"; then
    rerun=ok
    finished=$((finished + 1))
    "$helper" digest "$work/killed.fdb" > "$work/killed.txt"
    if cmp -s "$work/whole.txt" "$work/killed.txt"; then
      digest=equal
      equal=$((equal + 1))
    fi
  else
    rerun="failed: $(tr '\n' ' ' < "$work/rerun.err" | cut -c1-200)"
  fi
  echo "kill $i after ${after} ms: killed $killed, $checked, ids left with pages: ${left:-?}, rerun $rerun, rows $digest"
done
echo "kills: $kills, landed during the upgrade: $landed, reruns finished: $finished, digests equal: $equal, gfix reports: $page_errors, left pages: $left_kills"
[ "$finished" -eq "$kills" ] && [ "$equal" -eq "$kills" ]
