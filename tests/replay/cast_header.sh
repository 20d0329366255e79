# dweller-replay --cast: the header's numbers are the ones given. Each
# --idle-limit comes back from a JSON parser as the number of its text
# (written as given, less leading zeros, which JSON does not allow), not
# cut to six digits or turned into an exponent.
#   cast_header.sh DWELLER_REPLAY REPO
set -euo pipefail
REPLAY=$(realpath "$1")
source "$(dirname "$0")/../support/scratch.sh"
cd "$WORK"
printf '0 27\n' > quit.keys

for limit in 2.1234567 1234567.5 2.5 1 0.25 007 00.5 0.000001 123456.789012 999999999999 3.14159265358; do
    "$REPLAY" quit.keys --cast out.cast --idle-limit "$limit" > /dev/null || fail "--idle-limit $limit"
    /usr/bin/python3 - "$limit" <<'PY' || fail "--idle-limit $limit: $(head -1 out.cast)"
import json, sys
from decimal import Decimal
given = sys.argv[1]
head = json.loads(open("out.cast", encoding="utf-8").readline())
value = head["idle_time_limit"]
assert isinstance(value, (int, float)) and not isinstance(value, bool), value
assert value == float(given), (value, given)
# Exactly the decimal given, not a rounding of it that parses the same.
raw = open("out.cast", encoding="utf-8").readline().split('"idle_time_limit": ')[1].split(",")[0]
assert Decimal(raw) == Decimal(given), raw
assert (head["width"], head["height"]) == (80, 25)
PY
done
"$REPLAY" quit.keys --cast out.cast > /dev/null
/usr/bin/python3 -c 'import json; assert "idle_time_limit" not in json.loads(open("out.cast").readline())' ||
    fail "idle_time_limit without --idle-limit"
echo ok
