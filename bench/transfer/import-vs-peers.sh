#!/bin/sh
# A CSV file of [rows] rows (default 1,000,000) goes into a PostgreSQL table with psql's
# \copy and with zelqo-import, then out again with psql's \copy and with zelqo-export;
# and into a MariaDB table with LOAD DATA LOCAL INFILE (the mariadb client) and with
# zelqo-import. One run, one after the other; prints time and peak memory of each and
# checks that both loads of an engine hold the same values.
#   bench/transfer/import-vs-peers.sh [rows] [bin dir]
# The bin dir holds zelqo-import and zelqo-export (default build-bench/bench/transfer).
# Needs the test servers: source their env file first.
set -e
rows=${1:-1000000}
bin=${2:-build-bench/bench/transfer}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
file="$dir/rows.csv"
table=bench_import_$$
export PGPASSWORD="$ZELQO_PG_PASSWORD"
pg="psql -q -X -v ON_ERROR_STOP=1 -h $ZELQO_PG_HOST -p $ZELQO_PG_PORT -U $ZELQO_PG_USER -d $ZELQO_PG_DATABASE"
my="mariadb --local-infile=1 -h $ZELQO_MY_HOST -P $ZELQO_MY_PORT -u $ZELQO_MY_USER -p$ZELQO_MY_PASSWORD $ZELQO_MY_DATABASE"
pg() { $pg "$@"; }
my() { $my "$@"; }
timed() { /usr/bin/time -f "  elapsed=%es peak_rss_kb=%M" "$@"; }

# Texts with separators, quotes and line breaks now and then, numbers, timestamps, flags.
pg -c "\\copy (select g as id, 'name ' || g || case when g % 97 = 0 then ', \"quoted\"' when g % 101 = 0 then e'\\nline' else '' end as name,
  round(g * 1.37, 2) as amount, timestamp '2024-01-01' + g * interval '1.5 second' as stamp, md5(g::text) as hash,
  g % 2 as flag, case when g % 13 = 0 then null else repeat(chr(97 + g % 26), 20 + g % 17) end as note
  from generate_series(1, $rows) g) to '$file' csv header"
echo "file: $(wc -c <"$file") bytes, $rows rows"

pg -c "create table $table (id integer primary key, name text, amount numeric(14,2), stamp timestamp(6), hash char(32), flag boolean, note varchar(60))"
checksum_pg() { pg -At -c "select md5(string_agg(t::text, '|' order by id)) from $table t"; }
printf "%s\n" "PostgreSQL import, psql \\copy from:"
timed $pg -c "\\copy $table from '$file' csv header"
peer=$(checksum_pg)
pg -c "truncate $table"
echo "PostgreSQL import, zelqo-import:"
timed "$bin/zelqo-import" PG "$table" "$file"
ours=$(checksum_pg)
[ "$peer" = "$ours" ] && echo "  same values as psql's load" || echo "  VALUES DIFFER from psql's load"
printf "%s\n" "PostgreSQL export, psql \\copy to:"
timed $pg -c "\\copy $table to '/dev/null' csv"
echo "PostgreSQL export, zelqo-export:"
timed "$bin/zelqo-export" "select * from $table" /dev/null
pg -c "drop table $table"

my -e "create table $table (id int primary key, name text, amount decimal(14,2), stamp datetime(6), hash char(32), flag boolean, note varchar(60)) character set utf8mb4"
checksum_my() { my -N -e "select md5(group_concat(concat_ws(',', id, name, amount, stamp, hash, flag, coalesce(note, '<null>')) order by id separator '|')) from $table" --init-command="set session group_concat_max_len = 4294967295"; }
echo "MariaDB import, LOAD DATA LOCAL INFILE:"
timed $my -e "load data local infile '$file' into table $table character set utf8mb4 fields terminated by ',' optionally enclosed by '\"' lines terminated by '\\n' ignore 1 lines (id, name, amount, stamp, hash, flag, @note) set note = nullif(@note, '')"
peer=$(checksum_my)
my -e "truncate $table"
echo "MariaDB import, zelqo-import:"
timed "$bin/zelqo-import" MySQL "$table" "$file"
ours=$(checksum_my)
[ "$peer" = "$ours" ] && echo "  same values as LOAD DATA's" || echo "  VALUES DIFFER from LOAD DATA's"
my -e "drop table $table"
