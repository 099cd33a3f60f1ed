#!/usr/bin/env bash
# Writes the seeds of track_tags_fuzz: a twentieth of a second of a tone in each kind of file
# the reader plays, tagged by ffmpeg with accented text, a BPM and a key. Run once from this
# folder; the results are committed.
set -euo pipefail
cd "$(dirname "$0")/corpus/track_tags_fuzz"
tone=(-f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.05 -ac 1)
tags=(-metadata "artist=José Gonçalves" -metadata "title=Canção do Mar — 東京"
      -metadata "album=Ação" -metadata "genre=Música" -metadata "date=2019-05-01"
      -metadata "track=3/12" -metadata "comment=Ótimo" -metadata "TBPM=174.00"
      -metadata "TKEY=F#m" -metadata "BPM=128" -metadata "INITIALKEY=8A")
encode() {  # encode FILE ffmpeg-output-options...
  local file=$1
  shift
  ffmpeg -v error -nostdin -y "${tone[@]}" -fflags +bitexact -flags:a +bitexact "${tags[@]}" \
    "$@" "$file"
}
encode id3v23.mp3 -c:a libmp3lame -b:a 32k -id3v2_version 3
encode id3v24_and_v1.mp3 -c:a libmp3lame -b:a 32k -id3v2_version 4 -write_id3v1 1
encode vorbis_comment.flac -c:a flac
encode vorbis_comment.ogg -c:a libvorbis
encode vorbis_comment.opus -c:a libopus -b:a 16k
encode atoms_aac.m4a -c:a aac -b:a 16k
encode atoms_alac.m4a -c:a alac
encode riff_info.wav -c:a pcm_u8
encode id3_chunk.aiff -c:a pcm_s8 -write_id3v2 1
