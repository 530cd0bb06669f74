# The archives are read back by a program that shares no code with their writer.
export TZ=UTC
mkdir -p logs/sub/deeper logs/журнал
seq 5000 >logs/a.log
touch -d '2021-03-04 05:06:08' logs/a.log
head -c 200000 /dev/urandom >logs/sub/deeper/noise.bin
echo text >logs/журнал/日本語-é.log
# Its checksum is 0.
touch logs/sub/empty.log
# One byte, and one byte past a round size: a file is read to its last byte.
printf x >logs/sub/one.log
head -c 2049 /dev/urandom >logs/sub/odd.bin
ln -s .. logs/sub/loop

[[ $("$@") == '0 0 2 0' ]]
rm logs/sub/loop

unzip -q plain-ж.zip -d plain
diff -r logs plain
unzip -q -P sesame secret.zip -d secret
diff -r logs secret

unzip -q -P sesame partial.zip -d partial
cmp logs/a.log partial/kept
[[ $(unzip -Z1 listed.zip) == logs/a.log ]]

encryption() {
    unzip -Zv "$1" | sed -n 's/ *file security status: *//p' | sort -u
}
[[ $(encryption plain-ж.zip) == 'not encrypted' ]]
[[ $(encryption secret.zip) == encrypted ]]
[[ $(encryption partial.zip) == encrypted ]]
unzip -ZT plain-ж.zip a.log | grep -q ' defX 20210304.050608 a.log$'
