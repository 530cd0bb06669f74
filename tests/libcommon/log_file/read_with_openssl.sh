# The owner of the private key needs nothing of ours to read an encrypted log.
openssl genpkey -quiet -algorithm RSA -pkeyopt rsa_keygen_bits:4096 -out private.pem
openssl pkey -in private.pem -pubout -out public.pem
"$@"

# Each file must be readable without the others.
read_log() {
    local line key=
    tr -d '\r' <"$1" | while read -r line; do
        case $line in
        '<log version="1" keyIV="'*'"/>')
            key=$(cut -d'"' -f4 <<<"$line" | base64 -d |
                openssl pkeyutl -decrypt -inkey private.pem -pkeyopt rsa_padding_mode:oaep | od -An -v -tx1 | tr -d ' \n')
            ;;
        '^') ;;
        '^'*)
            openssl enc -d -aes-256-cbc -a -A -K "${key:0:64}" -iv "${key:64}" <<<"${line:1}"
            echo
            ;;
        *) echo "unexpected: $line" ;;
        esac
    done
}

{
    read_log ui.log.1
    read_log ui.log
} >plain.txt
grep -q '^^.\{20\}' ui.log
sed -E 's/^\[[^]]+\]\[tag\]Function: main Thread Id: 0x[0-9A-F]+ File: file Line: 1 Level: info ://' plain.txt |
    diff - <(seq -f 'record %g' 12)
