#!/bin/sh
# Exports the same rows to CSV with psql's \copy and with zelqo-export, one after the
# other in one run, and prints time and peak memory of each. Rows default to
# 1,000,000; the memory of zelqo-export must not grow with them (try 100000 too).
#   bench/transfer/export-vs-psql.sh [rows] [zelqo-export binary]
# Needs the PostgreSQL test server: source build-*/test-servers/env first.
set -e
rows=${1:-1000000}
bin=${2:-build-release/bench/transfer/zelqo-export}
sql="select g as id, 'name ' || g as name, g * 1.5 as amount, now() as stamp, md5(g::text) as hash, g % 2 = 0 as flag from generate_series(1, $rows) g"
export PGPASSWORD="$ZELQO_PG_PASSWORD"
echo "psql \\copy:"
/usr/bin/time -f "  elapsed=%es peak_rss_kb=%M" psql -q -h "$ZELQO_PG_HOST" -p "$ZELQO_PG_PORT" -U "$ZELQO_PG_USER" \
  -d "$ZELQO_PG_DATABASE" -c "\\copy ($sql) to '/dev/null' csv"
echo "zelqo-export:"
/usr/bin/time -f "  elapsed=%es peak_rss_kb=%M" "$bin" "$sql" /dev/null
