#!/usr/bin/env bash
# Our engine against aria2c, axel and curl on one file served by nginx on
# loopback, once without a limit and once at 8 MiB/s per connection.
# Run by hand, not by the tests:
#   bench/engine_vs_peers.sh            512 MiB, five runs per tool and location
#   SIZE_MIB=64 RUNS=3 bench/engine_vs_peers.sh   a quick run
# Environment: SIZE_MIB (512), RUNS (5), CONNECTIONS (8), BUILD_DIR (build),
# JOBS (2, for the build), RATE (8m, nginx's limit_rate per connection),
# SKIP_ENGINE=1 to measure the peers only, BASELINE=<another harness binary>
# (a copy of bench_engine_download built from other code) to time it as the
# tool "base" in the same runs, so a change is compared on the same load.
# LOCATIONS="fast" skips the runs with the limit (their ratios read nan).
# SCHEME=https serves the file over TLS with a certificate made for the run
# (each tool is told to trust it; axel has no such option and is run with -k).
# Every result is checked by SHA-256 against the source; a mismatch or a failed
# download ends the script with an error. The last line holds the ratios as
# name=value pairs.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

SIZE_MIB=${SIZE_MIB:-512}
RUNS=${RUNS:-5}
CONNECTIONS=${CONNECTIONS:-8}
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
RATE=${RATE:-8m}
SKIP_ENGINE=${SKIP_ENGINE:-0}
BASELINE=${BASELINE:-}
SCHEME=${SCHEME:-http}
LOCATIONS=${LOCATIONS:-slow fast}
case "$SCHEME" in http|https) ;; *) echo "engine_vs_peers: SCHEME is http or https" >&2; exit 1 ;; esac
HARNESS=$BUILD_DIR/bin/bench_engine_download

# Every tool goes straight to the loopback server.
unset http_proxy https_proxy all_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY

die() { echo "engine_vs_peers: ERROR: $*" >&2; exit 1; }

[ -z "$BASELINE" ] || [ -x "$BASELINE" ] || die "no harness at BASELINE=$BASELINE"
for program in aria2c axel curl sha256sum openssl /usr/bin/time; do
    command -v "$program" >/dev/null || die "$program is missing (./dev.sh build installs it)"
done
NGINX=$(command -v nginx || true)
[ -n "$NGINX" ] || NGINX=/usr/sbin/nginx
[ -x "$NGINX" ] || die "nginx is missing (./dev.sh build installs nginx-light)"

if [ "$SKIP_ENGINE" != 1 ]; then
    if [ ! -f "$BUILD_DIR/build.ninja" ]; then
        cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build "$BUILD_DIR" -j"${JOBS:-2}" --target bench_engine_download >/dev/null \
        || die "the harness does not build"
    [ -x "$HARNESS" ] || die "no harness at $HARNESS"
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/engine_vs_peers.XXXXXX")
NGINX_PID=
cleanup() {
    if [ -n "$NGINX_PID" ]; then
        kill "$NGINX_PID" 2>/dev/null || true
        wait "$NGINX_PID" 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$WORK/www" "$WORK/out" "$WORK/temp"
# nginx started by root runs its workers as an unprivileged user: they must
# be able to read the served file.
chmod 755 "$WORK" "$WORK/www"
echo "engine_vs_peers: writing ${SIZE_MIB} MiB of random data"
head -c $((SIZE_MIB * 1024 * 1024)) /dev/urandom >"$WORK/www/file.bin"
SIZE_BYTES=$(stat -c %s "$WORK/www/file.bin")
SOURCE_SHA=$(sha256sum "$WORK/www/file.bin" | cut -d' ' -f1)

# Over TLS: a self-signed certificate for localhost, trusted by every tool.
LISTEN_EXTRA=
SERVER_EXTRA=
HOST=127.0.0.1
if [ "$SCHEME" = https ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
        -addext subjectAltName=DNS:localhost -keyout "$WORK/key.pem" -out "$WORK/cert.pem" 2>/dev/null \
        || die "openssl could not make the certificate"
    chmod 644 "$WORK/key.pem"
    LISTEN_EXTRA=" ssl"
    SERVER_EXTRA="ssl_certificate $WORK/cert.pem; ssl_certificate_key $WORK/key.pem;"
    HOST=localhost
    export SSL_CERT_FILE=$WORK/cert.pem
fi

# nginx with a configuration of its own in $WORK (nothing under /etc or /var);
# a port that turns out to be taken is retried with another one.
start_nginx() {
    local attempt port
    for attempt in 1 2 3 4 5 6 7 8; do
        port=$((20000 + RANDOM % 40000))
        cat >"$WORK/nginx.conf" <<EOF
daemon off;
worker_processes 4;
pid $WORK/nginx.pid;
error_log $WORK/error.log warn;
events { worker_connections 256; }
http {
    access_log off;
    client_body_temp_path $WORK/temp/body;
    proxy_temp_path $WORK/temp/proxy;
    fastcgi_temp_path $WORK/temp/fastcgi;
    uwsgi_temp_path $WORK/temp/uwsgi;
    scgi_temp_path $WORK/temp/scgi;
    default_type application/octet-stream;
    sendfile on;
    tcp_nopush on;
    keepalive_timeout 5;
    server {
        listen 127.0.0.1:$port$LISTEN_EXTRA;
        server_name localhost;
        $SERVER_EXTRA
        location /fast/ { alias $WORK/www/; }
        location /slow/ { alias $WORK/www/; limit_rate $RATE; }
    }
}
EOF
        "$NGINX" -p "$WORK/" -c "$WORK/nginx.conf" -e "$WORK/error.log" >"$WORK/nginx.out" 2>&1 &
        NGINX_PID=$!
        local i code
        for i in $(seq 50); do
            code=$(curl -s -o /dev/null -w '%{http_code}' -r 0-0 --resolve "localhost:$port:127.0.0.1" \
                       ${SSL_CERT_FILE:+--cacert "$SSL_CERT_FILE"} "$SCHEME://$HOST:$port/fast/file.bin" || true)
            case "$code" in
                206) PORT=$port; return 0 ;;
                000) ;;
                *) cat "$WORK/error.log" >&2; die "nginx answered $code on the test file" ;;
            esac
            kill -0 "$NGINX_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill "$NGINX_PID" 2>/dev/null || true
        wait "$NGINX_PID" 2>/dev/null || true
        NGINX_PID=
    done
    cat "$WORK/error.log" "$WORK/nginx.out" >&2 2>/dev/null || true
    die "nginx did not start"
}
start_nginx
echo "engine_vs_peers: nginx on $SCHEME://$HOST:$PORT, file of $SIZE_BYTES bytes, $RUNS runs per tool"
# Other work on the machine skews the figures; the load is printed with them.
echo "engine_vs_peers: load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"

TOOLS=(aria2c axel curl)
[ -z "$BASELINE" ] || TOOLS=(base "${TOOLS[@]}")
[ "$SKIP_ENGINE" = 1 ] || TOOLS=(ours "${TOOLS[@]}")

# tool_command <tool> <url> <output>: sets CMD to the download command of the tool.
tool_command() {
    local tool=$1 url=$2 output=$3
    case "$tool" in
        ours)   CMD=("$HARNESS" "$url" "$output" "$CONNECTIONS") ;;
        base)   CMD=("$BASELINE" "$url" "$output" "$CONNECTIONS") ;;
        aria2c) CMD=(aria2c --no-conf -q -x"$CONNECTIONS" -s"$CONNECTIONS" -k1M --file-allocation=none
                     ${SSL_CERT_FILE:+--ca-certificate="$SSL_CERT_FILE"}
                     -d "${output%/*}" -o "${output##*/}" "$url") ;;
        axel)   CMD=(axel -q -n "$CONNECTIONS" ${SSL_CERT_FILE:+-k} -o "$output" "$url") ;;
        curl)   CMD=(curl -sS --fail ${SSL_CERT_FILE:+--cacert "$SSL_CERT_FILE"} -o "$output" "$url") ;;
    esac
}

RESULTS=$WORK/results.txt
: >"$RESULTS"

# measure <location> <tool> <run>: one download under GNU time; appends
# "location tool wall_s cpu_s peak_rss_kib" to the results.
measure() {
    local location=$1 tool=$2
    local output=$WORK/out/$tool.bin url="$SCHEME://$HOST:$PORT/$location/file.bin"
    rm -f "$WORK/out/"*
    local start end
    tool_command "$tool" "$url" "$output"
    start=$(date +%s%N)
    if ! /usr/bin/time -f '%U %S %M' -o "$WORK/time.txt" "${CMD[@]}" >"$WORK/tool.log" 2>&1; then
        cat "$WORK/tool.log" >&2
        die "$tool failed on /$location/file.bin"
    fi
    end=$(date +%s%N)
    [ -f "$output" ] || die "$tool left no file at $output"
    local sha
    sha=$(sha256sum "$output" | cut -d' ' -f1)
    [ "$sha" = "$SOURCE_SHA" ] || die "SHA-256 MISMATCH: $tool on /$location/file.bin gave $sha, source is $SOURCE_SHA"
    local user system rss
    read -r user system rss < <(tail -n1 "$WORK/time.txt")
    local wall cpu
    wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
    echo "$location $tool $wall $cpu $rss" >>"$RESULTS"
    printf '  %-6s %-7s run %d: %7.3f s wall, %6.2f s CPU, %7.1f MiB peak\n' \
        "$location" "$tool" "$3" "$wall" "$cpu" "$(awk -v r="$rss" 'BEGIN { print r / 1024 }')"
}

for location in $LOCATIONS; do
    for run in $(seq "$RUNS"); do
        for tool in "${TOOLS[@]}"; do
            measure "$location" "$tool" "$run"
        done
    done
done
rm -f "$WORK/out/"*

# median <location> <tool> <column: 3 wall, 4 cpu, 5 rss>
median() {
    awk -v l="$1" -v t="$2" -v c="$3" '$1 == l && $2 == t { print $c }' "$RESULTS" | sort -g |
        awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2];
                                  else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "nan" }'; }

echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
for location in $LOCATIONS; do
    if [ "$location" = slow ]; then echo "limit_rate $RATE per connection:"; else echo "no rate limit:"; fi
    printf '  %-7s %10s %10s %12s %12s %10s\n' tool "wall s" "CPU s" "CPU ns/B" "peak MiB" "MiB/s"
    for tool in "${TOOLS[@]}"; do
        wall=$(median "$location" "$tool" 3)
        cpu=$(median "$location" "$tool" 4)
        rss=$(median "$location" "$tool" 5)
        awk -v t="$tool" -v w="$wall" -v c="$cpu" -v r="$rss" -v n="$SIZE_BYTES" 'BEGIN {
            printf "  %-7s %10.3f %10.2f %12.3f %12.1f %10.1f\n", t, w, c, c * 1e9 / n, r / 1024,
                   (w > 0 ? n / 1048576 / w : 0) }'
    done
done

if [ "$SKIP_ENGINE" = 1 ]; then
    echo "peers_only=1 size_mib=$SIZE_MIB runs=$RUNS"
    exit 0
fi

slow_wall=$(ratio "$(median slow ours 3)" "$(median slow aria2c 3)")
fast_wall=$(ratio "$(median fast ours 3)" "$(median fast aria2c 3)")
slow_wall_axel=$(ratio "$(median slow ours 3)" "$(median slow axel 3)")
fast_wall_axel=$(ratio "$(median fast ours 3)" "$(median fast axel 3)")
slow_cpu_aria=$(ratio "$(median slow ours 4)" "$(median slow aria2c 4)")
fast_cpu_aria=$(ratio "$(median fast ours 4)" "$(median fast aria2c 4)")
# Every tool fetched the same bytes, so the ratio of CPU times is the ratio of
# CPU per byte; the goal must hold at both locations, so the worse one counts.
slow_cpu_curl=$(ratio "$(median slow ours 4)" "$(median slow curl 4)")
fast_cpu_curl=$(ratio "$(median fast ours 4)" "$(median fast curl 4)")
cpu_curl=$(awk -v a="$slow_cpu_curl" -v b="$fast_cpu_curl" 'BEGIN { print (a > b ? a : b) }')
rss_aria=$(ratio "$(median fast ours 5)" "$(median fast aria2c 5)")
peak_mib=$(awk '$2 == "ours" && $5 > m { m = $5 } END { printf "%.1f", m / 1024 }' "$RESULTS")

echo
echo "ours to aria2c: wall $slow_wall (limited), $fast_wall (unlimited);" \
     "CPU $slow_cpu_aria (limited), $fast_cpu_aria (unlimited); peak memory $rss_aria (unlimited)"
echo "ours to axel: wall $slow_wall_axel (limited), $fast_wall_axel (unlimited)"
echo "ours to curl, CPU per byte: $slow_cpu_curl (limited), $fast_cpu_curl (unlimited)"
if [ -n "$BASELINE" ]; then
    echo "ours to base: wall $(ratio "$(median slow ours 3)" "$(median slow base 3)") (limited)," \
         "$(ratio "$(median fast ours 3)" "$(median fast base 3)") (unlimited);" \
         "CPU $(ratio "$(median slow ours 4)" "$(median slow base 4)") (limited)," \
         "$(ratio "$(median fast ours 4)" "$(median fast base 4)") (unlimited)"
fi
echo "goals: unlimited wall <= 1.00 to aria2c and to axel, limited wall <= 1.02 to aria2c," \
     "CPU per byte <= 1.3 to curl (unlimited) and <= 1.00 to aria2c, harness peak < 64 MiB"
echo "throttled_wall_vs_aria2=$slow_wall unthrottled_wall_vs_aria2=$fast_wall" \
     "throttled_wall_vs_axel=$slow_wall_axel unthrottled_wall_vs_axel=$fast_wall_axel" \
     "throttled_cpu_vs_aria2=$slow_cpu_aria unthrottled_cpu_vs_aria2=$fast_cpu_aria" \
     "cpu_per_byte_vs_curl=$cpu_curl throttled_cpu_per_byte_vs_curl=$slow_cpu_curl" \
     "unthrottled_cpu_per_byte_vs_curl=$fast_cpu_curl rss_vs_aria2=$rss_aria" \
     "harness_peak_rss_mib=$peak_mib size_mib=$SIZE_MIB runs=$RUNS scheme=$SCHEME"
